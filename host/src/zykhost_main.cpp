// zykhost: loads a plug-in the way the host does, builds a scene, runs one command.

#include <zykhost/command_table.h>
#include <zykhost/fountain.h>
#include <zykhost/host_error.h>
#include <zykhost/plugin_module.h>
#include <zykhost/scene.h>
#include <zykhost/scene_file.h>

#include <maya/MString.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int exit_success = 0;
constexpr int exit_command_failed = 1;
constexpr int exit_host_failed = 2;

#if defined(_WIN32)
#define ZYKHOST_PLUGIN_FILE "ZYKExporter.mll"
#else
#define ZYKHOST_PLUGIN_FILE "ZYKExporter.so"
#endif

constexpr const char* usage_text =
    "usage: zykhost [--plugin FILE] (--scene FILE.json | --fountain N) COMMAND [ARG ...]\n"
    "  --plugin FILE      the plug-in to load (default: " ZYKHOST_PLUGIN_FILE
    " beside zykhost)\n"
    "  --scene FILE.json  the scene to load\n"
    "  --fountain N       a built-in scene: nParticle1 with N fountain particles\n"
    "  COMMAND [ARG ...]  the command to run and its arguments, one string each\n"
    "exit status: 0 success, 1 the command failed, 2 zykhost could not run it\n";

struct options {
  std::string plugin;
  std::string scene_file;
  std::optional<unsigned int> fountain;
  std::string command;
  std::vector<std::string> args;
};

/// Thrown for a command line zykhost cannot use; the usage follows the message.
struct usage_error {
  std::string message;
};

/// The folder of the running executable, with a trailing separator.
std::string executable_folder() {
  std::vector<char> buffer(4096);
#if defined(_WIN32)
  const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n == 0 || n >= buffer.size()) return "";
  const std::string path(buffer.data(), n);
  return path.substr(0, path.find_last_of("\\/") + 1);
#else
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return "";
  std::string path(buffer.data(), static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
#endif
}

unsigned int parse_count(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      text.size() > 10 || std::stoull(text) > std::numeric_limits<unsigned int>::max()) {
    throw usage_error{"--fountain expects a particle count from 0 to 4294967295, not \"" + text +
                      "\""};
  }
  return static_cast<unsigned int>(std::stoull(text));
}

options parse_options(int argc, char** argv) {
  options o;
  int i = 1;
  auto value = [&](const std::string& flag) -> std::string {
    if (i + 1 >= argc) throw usage_error{flag + " expects a value"};
    return argv[++i];
  };
  for (; i < argc && std::string(argv[i]).rfind("--", 0) == 0; ++i) {
    const std::string flag = argv[i];
    if (flag == "--plugin" && o.plugin.empty()) {
      o.plugin = value(flag);
    } else if (flag == "--scene" && o.scene_file.empty() && !o.fountain) {
      o.scene_file = value(flag);
    } else if (flag == "--fountain" && o.scene_file.empty() && !o.fountain) {
      o.fountain = parse_count(value(flag));
    } else if (flag == "--plugin" || flag == "--scene" || flag == "--fountain") {
      throw usage_error{"give --plugin at most once and one of --scene or --fountain"};
    } else {
      throw usage_error{"unknown option \"" + flag + "\""};
    }
  }
  if (o.scene_file.empty() && !o.fountain) throw usage_error{"give --scene or --fountain"};
  if (i >= argc) throw usage_error{"give the command to run"};
  o.command = argv[i++];
  o.args.assign(argv + i, argv + argc);
  if (o.plugin.empty()) o.plugin = executable_folder() + ZYKHOST_PLUGIN_FILE;
  return o;
}

std::string joined(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list.empty() ? "none" : list;
}

int run(const options& o) {
  zykhost::set_current_scene(o.fountain ? zykhost::make_fountain_scene(*o.fountain)
                                        : zykhost::load_scene_file(o.scene_file));
  zykhost::plugin_module plugin(o.plugin);
  const MStatus loaded = plugin.initialize();
  if (!loaded) {
    std::fprintf(stderr, "%s: initializePlugin failed: %s\n", o.plugin.c_str(),
                 loaded.errorString().asChar());
    return exit_host_failed;
  }
  if (!zykhost::find_command(o.command)) {
    std::fprintf(stderr, "%s: the plug-in has no command \"%s\" (it has: %s)\n", o.plugin.c_str(),
                 o.command.c_str(), joined(zykhost::command_names()).c_str());
    return exit_host_failed;
  }
  const MStatus status = zykhost::run_command(o.command, o.args);
  const MStatus unloaded = plugin.uninitialize();
  if (!unloaded) {
    std::fprintf(stderr, "%s: uninitializePlugin failed: %s\n", o.plugin.c_str(),
                 unloaded.errorString().asChar());
  }
  return status ? exit_success : exit_command_failed;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // Plain \n line ends on both streams, as on Linux, so that scripts read both builds alike.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(usage_text, stdout);
    return exit_success;
  }
  try {
    return run(parse_options(argc, argv));
  } catch (const usage_error& e) {
    std::fprintf(stderr, "zykhost: %s\n%s", e.message.c_str(), usage_text);
  } catch (const zykhost::host_error& e) {
    std::fprintf(stderr, "%s\n", e.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "zykhost: out of memory\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zykhost: the command ended with an uncaught exception: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "zykhost: the command ended with an uncaught exception\n");
  }
  return exit_host_failed;
}
