// Runs a built tool for its tests and captures what it says: the program and its arguments
// go to it as they are, with no shell between (posix_spawn on POSIX systems, CreateProcess
// on Windows), so an argument may hold any character a file name can.
#ifndef TOOLS_TESTS_TOOL_PROCESS_HPP
#define TOOLS_TESTS_TOOL_PROCESS_HPP

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "zykio/tests/zyk_file_support.hpp"

#if !defined(_WIN32)
extern char** environ;
#endif

namespace zyk_test {

struct tool_result {
  int status = -1;  ///< the exit status; -1 when the tool did not start or did not exit
  std::string out;  ///< standard output
  std::string err;  ///< standard error; with a terminal, all that reached the terminal
};

/// Where the tool's standard output and error go.
enum class tool_output {
  files,               ///< each to a file of the test's folder
  stderr_on_terminal,  ///< standard error on a pseudo-terminal, standard output to /dev/null
  both_on_terminal,    ///< both on one pseudo-terminal
};

struct tool_run_options {
  /// "NAME=value" entries set for the tool on top of the test's own environment.
  std::vector<std::string> environment;
  /// The file read as standard input; empty: /dev/null (on Windows: the test's own).
  std::filesystem::path input;
  /// The file standard output goes to (such as /dev/full), in place of stdout.txt; `out`
  /// stays empty then.
  std::filesystem::path output_file;
  /// Terminals exist on POSIX systems only.
  tool_output output = tool_output::files;
};

inline std::string read_text(const std::filesystem::path& path) {
  const bytes data = read_file(path);
  return std::string(data.begin(), data.end());
}

#if defined(_WIN32)

/// One argument quoted for the C runtime's command-line parser.
inline std::string quoted_argument(const std::string& arg) {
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

/// Runs argv[0] with the arguments argv[1...], output in files of `dir`. Of the options,
/// only `input` is taken; environment entries and terminals are for POSIX systems.
inline tool_result run_tool(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                            const tool_run_options& options = {}) {
  const std::filesystem::path out =
      options.output_file.empty() ? dir / "stdout.txt" : options.output_file;
  const std::filesystem::path err = dir / "stderr.txt";
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  auto open_file = [&inherited](const std::filesystem::path& path, bool write) {
    return CreateFileA(path.string().c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       write ? 0 : FILE_SHARE_READ, &inherited,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE out_file = open_file(out, true);
  HANDLE err_file = open_file(err, true);
  HANDLE in_file = options.input.empty() ? nullptr : open_file(options.input, false);
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_file ? in_file : GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out_file;
  startup.hStdError = err_file;
  std::string line;
  for (const std::string& arg : argv) line += (line.empty() ? "" : " ") + quoted_argument(arg);
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(out_file);
  CloseHandle(err_file);
  if (in_file) CloseHandle(in_file);
  tool_result r;
  if (started) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    if (GetExitCodeProcess(process.hProcess, &status)) r.status = static_cast<int>(status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  if (options.output_file.empty()) r.out = read_text(out);
  r.err = read_text(err);
  return r;
}

#else

/// The test's environment with `added` ("NAME=value") in place of entries of the same names.
inline std::vector<std::string> environment_with(const std::vector<std::string>& added) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool replaced = false;
    for (const std::string& a : added) {
      const std::string name = a.substr(0, a.find('=')) + "=";
      replaced = replaced || text.compare(0, name.size(), name) == 0;
    }
    if (!replaced) entries.push_back(text);
  }
  entries.insert(entries.end(), added.begin(), added.end());
  return entries;
}

/// Pointers to the strings, ending in a null pointer, as exec wants them.
inline std::vector<char*> c_strings(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

/// A pseudo-terminal, when `wanted`: the test's end and the tool's.
struct pseudo_terminal {
  int ours = -1;
  int theirs = -1;

  explicit pseudo_terminal(bool wanted) {
    if (!wanted) return;
    ours = posix_openpt(O_RDWR | O_NOCTTY);
    if (ours < 0 || grantpt(ours) != 0 || unlockpt(ours) != 0) return;
    // Opened before the tool starts, so that the terminal has the tool's end from the start.
    theirs = open(ptsname(ours), O_RDWR | O_NOCTTY);
  }
  ~pseudo_terminal() {
    if (ours >= 0) close(ours);
    if (theirs >= 0) close(theirs);
  }
  pseudo_terminal(const pseudo_terminal&) = delete;
  pseudo_terminal& operator=(const pseudo_terminal&) = delete;

  /// All that the tool writes, up to its end's last close (then read() fails with EIO).
  std::string read_all() {
    close(theirs);
    theirs = -1;
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(ours, buffer, sizeof buffer);
      if (got > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
      } else if (got < 0 && errno == EINTR) {
        continue;
      } else {
        return text;
      }
    }
  }
};

/// Runs argv[0] (a path, or a name looked up on PATH) with the arguments argv[1...]; its output as
/// `options` say, in the files stdout.txt and stderr.txt of `dir` when not on a terminal (`dir` is
/// not used then).
inline tool_result run_tool(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                            const tool_run_options& options = {}) {
  const std::string out =
      (options.output_file.empty() ? dir / "stdout.txt" : options.output_file).string();
  const std::string err = (dir / "stderr.txt").string();
  const std::string in = options.input.empty() ? "/dev/null" : options.input.string();
  tool_result r;
  const bool on_terminal = options.output != tool_output::files;
  pseudo_terminal terminal(on_terminal);
  if (on_terminal && terminal.theirs < 0) return r;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  if (!on_terminal) {
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else {
    if (options.output == tool_output::both_on_terminal) {
      posix_spawn_file_actions_adddup2(&actions, terminal.theirs, 1);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, terminal.theirs, 2);
    posix_spawn_file_actions_addclose(&actions, terminal.theirs);
    posix_spawn_file_actions_addclose(&actions, terminal.ours);
  }
  std::vector<std::string> words = argv;
  std::vector<std::string> environment = environment_with(options.environment);
  std::vector<char*> word_pointers = c_strings(words);
  std::vector<char*> environment_pointers = c_strings(environment);
  pid_t child = 0;
  const bool is_path = words[0].find('/') != std::string::npos;
  const int spawned =
      (is_path ? posix_spawn : posix_spawnp)(&child, word_pointers[0], &actions, nullptr,
                                             word_pointers.data(), environment_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return r;

  if (on_terminal) r.err = terminal.read_all();
  int raw = 0;
  while (waitpid(child, &raw, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (!on_terminal) {
    if (options.output_file.empty()) r.out = read_text(out);
    r.err = read_text(err);
  }
  return r;
}

/// run_tool under timeout(1): a tool that blocks (on a FIFO, say) ends with status 124 after
/// `seconds` rather than holding up the tests with no end.
inline tool_result run_tool_bounded(const std::vector<std::string>& argv,
                                    const std::filesystem::path& dir, int seconds = 30,
                                    const tool_run_options& options = {}) {
  std::vector<std::string> bounded = {"timeout", "-s", "KILL", std::to_string(seconds)};
  bounded.insert(bounded.end(), argv.begin(), argv.end());
  return run_tool(bounded, dir, options);
}

#endif

}  // namespace zyk_test

#endif  // TOOLS_TESTS_TOOL_PROCESS_HPP
