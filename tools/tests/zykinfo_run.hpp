// Runs the built zykinfo (its path is compiled in as ZYKINFO_PATH) and captures what it says.
#ifndef ZYKINFO_TESTS_ZYKINFO_RUN_HPP
#define ZYKINFO_TESTS_ZYKINFO_RUN_HPP

#include <filesystem>
#include <string>
#include <vector>

#include "tool_process.hpp"

namespace zyk_test {

/// The channel table zykinfo prints for a file of export records (zyk_export_record.hpp).
inline const std::string export_table =
    "    name      type     arity  offset\n"
    "    Position  float32  3      0\n"
    "    Color     float16  3      12\n"
    "    Velocity  float16  3      18\n"
    "    Density   float64  1      24\n"
    "    ID        uint16   1      32\n";

/// Runs zykinfo with `args`, its output kept in files of `dir` unless `options` say otherwise.
inline tool_result run_zykinfo(const std::filesystem::path& dir,
                               const std::vector<std::string>& args,
                               const tool_run_options& options = {}) {
  std::vector<std::string> argv = {ZYKINFO_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_tool(argv, dir, options);
}

}  // namespace zyk_test

#endif  // ZYKINFO_TESTS_ZYKINFO_RUN_HPP
