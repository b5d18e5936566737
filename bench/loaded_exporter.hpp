// The ZYKExporter plug-in, loaded into this process the way the host loads it.
#pragma once

#include <maya/MStatus.h>

#include <string>

namespace zyk_bench {

/// Loads the plug-in on first use and keeps it loaded until the run ends.
void load_exporter_plugin();

/// Runs `ZYKExporter output_path object_name` through the host's command table.
MStatus run_exporter(const std::string& output_path, const std::string& object_name);

/// The particle count in the header of a ZYK file; -1 when it cannot be read.
long long zyk_particle_count(const std::string& path);

}  // namespace zyk_bench
