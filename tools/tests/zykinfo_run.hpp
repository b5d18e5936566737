// Runs the built zykinfo (its path is compiled in as ZYKINFO_PATH) and captures what it says:
// through the shell on POSIX systems, with CreateProcess on Windows.
#ifndef ZYKINFO_TESTS_ZYKINFO_RUN_HPP
#define ZYKINFO_TESTS_ZYKINFO_RUN_HPP

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "zykio/tests/zyk_file_support.hpp"

namespace zyk_test {

namespace fs = std::filesystem;

struct tool_result {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string read_text(const fs::path& path) {
  const bytes data = zyk_test::read_file(path);
  return std::string(data.begin(), data.end());
}

#if defined(_WIN32)
/// One argument quoted for the C runtime's command-line parser.
inline std::string quoted(const std::string& arg) {
  std::string q = "\"";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    q.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    q += c;
  }
  q.append(2 * backslashes, '\\');
  return q + "\"";
}

/// Runs zykinfo with `args`, its output into the files out and err; its exit status, or -1.
inline int run_with_output(const std::vector<std::string>& args, const fs::path& out,
                           const fs::path& err) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  auto create = [&inherited](const fs::path& path) {
    return CreateFileA(path.string().c_str(), GENERIC_WRITE, 0, &inherited, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE out_file = create(out);
  HANDLE err_file = create(err);
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out_file;
  startup.hStdError = err_file;
  std::string line = quoted(ZYKINFO_PATH);
  for (const std::string& arg : args) line += " " + quoted(arg);
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(out_file);
  CloseHandle(err_file);
  if (!started) return -1;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  const bool known = GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return known ? static_cast<int>(status) : -1;
}
#else
/// Runs zykinfo with `args` (each quoted), its output into the files out and err; its exit
/// status, or -1. `setup` runs first in the same shell (limits for zykinfo, say).
inline int run_with_output(const std::vector<std::string>& args, const fs::path& out,
                           const fs::path& err, const std::string& setup = "") {
  std::string command = setup + "'" + ZYKINFO_PATH + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " >'" + out.string() + "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}
#endif

// Runs zykinfo with `args`, its output kept in files of `dir`.
inline tool_result run_zykinfo(const fs::path& dir, const std::vector<std::string>& args) {
  const fs::path out = dir / "stdout.txt";
  const fs::path err = dir / "stderr.txt";
  tool_result r;
  r.status = run_with_output(args, out, err);
  r.out = read_text(out);
  r.err = read_text(err);
  return r;
}

}  // namespace zyk_test

#endif  // ZYKINFO_TESTS_ZYKINFO_RUN_HPP
