/*
 * Loads the exporter plug-in once per process and runs its command, loading first so that a caller
 * needs no setup.
 */
#include "loaded_exporter.hpp"

#include <zykhost/command_table.h>
#include <zykhost/plugin_module.h>

#include "plugin/zyk_exporter.hpp"

#include <memory>
#include <stdexcept>

namespace zyk_bench {

void load_exporter_plugin() {
  // If the lambda throws, the static stays uninitialized and the next call tries the load again.
  static const std::unique_ptr<zykhost::plugin_module> plugin = [] {
    auto module = std::make_unique<zykhost::plugin_module>(ZYK_EXPORTER_PLUGIN);
    if (module->initialize() != MStatus::kSuccess) {
      throw std::runtime_error("initializePlugin of " + module->path() + " failed");
    }
    return module;
  }();
}

MStatus run_exporter(const std::string& output_path, const std::string& object_name) {
  load_exporter_plugin();
  return zykhost::run_command(zyk_exporter::command_name, {output_path, object_name});
}

}  // namespace zyk_bench
