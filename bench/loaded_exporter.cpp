#include "loaded_exporter.hpp"

#include <zykhost/command_table.h>
#include <zykhost/plugin_module.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace zyk_bench {

void load_exporter_plugin() {
  static const std::unique_ptr<zykhost::plugin_module> plugin = [] {
    auto module = std::make_unique<zykhost::plugin_module>(ZYK_EXPORTER_PLUGIN);
    if (module->initialize() != MStatus::kSuccess)
      throw std::runtime_error("initializePlugin of " + module->path() + " failed");
    return module;
  }();
}

MStatus run_exporter(const std::string& output_path, const std::string& object_name) {
  load_exporter_plugin();
  return zykhost::run_command("ZYKExporter", {output_path, object_name});
}

long long zyk_particle_count(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char count[8];
  if (!in.seekg(48) || !in.read(reinterpret_cast<char*>(count), sizeof count)) return -1;
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | count[i];
  return static_cast<long long>(value);
}

}  // namespace zyk_bench
