// Runs the built zykinfo (its path is compiled in as ZYKINFO_PATH) and captures what it says.
#ifndef ZYKINFO_TESTS_ZYKINFO_RUN_HPP
#define ZYKINFO_TESTS_ZYKINFO_RUN_HPP

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <zyk_file_support.hpp>

namespace zyk_test {

struct tool_result {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string read_text(const std::filesystem::path& path) {
  const bytes data = read_file(path);
  return std::string(data.begin(), data.end());
}

// Runs zykinfo with `args` (each quoted), its output captured in files of `dir`.
inline tool_result run_zykinfo(const std::filesystem::path& dir,
                               const std::vector<std::string>& args) {
  std::string command = std::string("'") + ZYKINFO_PATH + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  const std::filesystem::path out = dir / "stdout.txt";
  const std::filesystem::path err = dir / "stderr.txt";
  command += " >'" + out.string() + "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  tool_result r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = read_text(out);
  r.err = read_text(err);
  return r;
}

}  // namespace zyk_test

#endif  // ZYKINFO_TESTS_ZYKINFO_RUN_HPP
