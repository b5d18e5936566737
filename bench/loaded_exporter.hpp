#ifndef ZYK_BENCH_LOADED_EXPORTER_HPP
#define ZYK_BENCH_LOADED_EXPORTER_HPP

// The ZYKExporter plug-in, loaded into this process the way the host loads it.

#include <maya/MStatus.h>

#include <string>

namespace zyk_bench {

/// Loads the plug-in on first use and keeps it loaded until the run ends.
void load_exporter_plugin();

/// Runs `ZYKExporter output_path object_name` through the host's command table.
MStatus run_exporter(const std::string& output_path, const std::string& object_name);

}  // namespace zyk_bench

#endif
