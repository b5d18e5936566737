// zykhost: loads a plug-in the way the host does, builds a scene, runs one command, or runs
// it once per frame of a range with the scene rebuilt at each frame.

#include <zykhost/command_table.h>
#include <zykhost/console.h>
#include <zykhost/fountain.h>
#include <zykhost/host_error.h>
#include <zykhost/plugin_module.h>
#include <zykhost/scene.h>
#include <zykhost/scene_file.h>

#include <maya/MString.h>

#include "common/frame_sequence.hpp"
#include "common/option_parser.hpp"
#include "common/printable.hpp"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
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
    "       zykhost [--plugin FILE] --fountain N [--frame F] [--fps R] COMMAND [ARG ...]\n"
    "       zykhost [--plugin FILE] (--scene FILE.json | --fountain N [--fps R])\n"
    "               --frames A:B[:STEP] COMMAND [ARG ...]\n"
    "  --plugin FILE      the plug-in to load (default: " ZYKHOST_PLUGIN_FILE
    " beside zykhost)\n"
    "  --scene FILE.json  the scene to load\n"
    "  --fountain N       a built-in scene: nParticle1 with N fountain particles\n"
    "  --frame F          the frame the fountain stands at (default 1, which holds the ids\n"
    "                     0 to N-1; a particle keeps its id while it lives)\n"
    "  --fps R            the fountain's frames a second (default 24)\n"
    "  --frames A:B[:STEP]\n"
    "                     run the command at the frames A, A+STEP, ... up to B, the scene\n"
    "                     rebuilt at each (a scene file is read again, the same at every\n"
    "                     frame); each argument whose file-name part holds a frame field\n"
    "                     (the last run of # or %d / %0Nd after the last /) gets the\n"
    "                     frame there, padded to the field's width: out.####.zyk and\n"
    "                     out.%04d.zyk are out.0001.zyk at frame 1 and out.-001.zyk at\n"
    "                     -1; the folder part is kept as it is (the tools' rule). At\n"
    "                     least one argument must hold a field, else every frame would\n"
    "                     write one file (a usage error). With --fountain, A and B lie\n"
    "                     within -2147483648 to 2147483647. The first frame that fails\n"
    "                     ends the run with its exit status.\n"
    "  COMMAND [ARG ...]  the command to run and its arguments, one string each\n"
    "  --help, --version  this text, or zykhost's version\n"
    "Options come before the command and take their value as --option VALUE or\n"
    "--option=VALUE.\n"
    "exit status: 0 success, 1 the command failed, 2 zykhost could not run it\n";

struct options {
  bool help = false;
  bool version = false;
  std::optional<std::string> plugin;
  std::optional<std::string> scene_file;
  std::optional<unsigned int> fountain;
  std::optional<int> frame;
  std::optional<double> fps;
  std::optional<zykcommon::frame_range> frames;
  std::string command;
  std::vector<std::string> args;
};

using zykcommon::usage_error;

/// One line on standard error, after the tool's name, with control characters escaped.
void report(const std::string& message) {
  std::fprintf(stderr, "zykhost: %s\n", zykcommon::printable(message).c_str());
}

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
  std::uint64_t count = 0;
  if (!zykcommon::read_whole_number(text, count) ||
      count > std::numeric_limits<unsigned int>::max()) {
    throw usage_error("--fountain expects a particle count from 0 to 4294967295, not \"" + text +
                      "\"");
  }
  return static_cast<unsigned int>(count);
}

/// A frame the fountain can stand at: a frame number within int.
bool fountain_frame(std::int64_t frame) {
  return frame >= std::numeric_limits<int>::min() && frame <= std::numeric_limits<int>::max();
}

int parse_frame(const std::string& text) {
  const std::optional<std::int64_t> frame = zykcommon::read_frame_number(text);
  if (!frame || !fountain_frame(*frame)) {
    const std::string rule = "a whole frame number from -2147483648 to 2147483647";
    throw usage_error("--frame expects " + rule + ", not \"" + text + "\"");
  }
  return static_cast<int>(*frame);
}

/// A frame rate: digits with an optional decimal fraction, above 0.
double parse_fps(const std::string& text) {
  const std::size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? "0" : text.substr(point + 1);
  const bool digits_only = !whole.empty() && !fraction.empty() &&
                           whole.find_first_not_of("0123456789") == std::string::npos &&
                           fraction.find_first_not_of("0123456789") == std::string::npos;
  const double fps = digits_only ? std::strtod(text.c_str(), nullptr) : 0.0;
  if (!(fps > 0.0) || !std::isfinite(fps)) {
    throw usage_error("--fps expects a frame rate above 0 such as 24 or 29.97, not \"" + text +
                      "\"");
  }
  return fps;
}

/// A file name given to flag: not empty.
std::string file_name(const std::string& flag, const std::string& text) {
  if (text.empty()) throw usage_error(flag + " expects a file name, not an empty text");
  return text;
}

// The arguments after the command are the command's own, and one may well start with "--".
// Only when no scene was given does one named like --scene or --fountain show that the user
// put zykhost's options after the command: that option's name, or "" when none is.
std::string scene_option_after_command(const std::vector<std::string>& operands) {
  for (std::size_t i = 1; i < operands.size(); ++i) {
    const std::string flag = operands[i].substr(0, operands[i].find('='));
    if (flag == "--scene" || flag == "--fountain") return flag;
  }
  return "";
}

using value = const std::string&;

// zykhost's options; each may be given once, and only one of --scene or --fountain and one
// of --frame or --frames.
std::vector<zykcommon::option_rule> option_table(options& o) {
  auto scene_once = [&o]() {
    if (o.scene_file || o.fountain) {
      throw usage_error("give --plugin at most once and one of --scene or --fountain");
    }
  };
  auto time_once = [&o]() {
    if (o.frame || o.frames) throw usage_error("give one of --frame or --frames, once");
  };
  return {
      {"--help", false, [&o](value, value) { o.help = true; }, true},
      {"-h", false, [&o](value, value) { o.help = true; }, true},
      {"--version", false, [&o](value, value) { o.version = true; }, true},
      {"--plugin", true,
       [&o](value n, value v) {
         if (o.plugin)
           throw usage_error("give --plugin at most once and one of --scene or --fountain");
         o.plugin = file_name(n, v);
       }},
      {"--scene", true,
       [&o, scene_once](value n, value v) {
         scene_once();
         o.scene_file = file_name(n, v);
       }},
      {"--fountain", true,
       [&o, scene_once](value, value v) {
         scene_once();
         o.fountain = parse_count(v);
       }},
      {"--frame", true,
       [&o, time_once](value, value v) {
         time_once();
         o.frame = parse_frame(v);
       }},
      {"--frames", true,
       [&o, time_once](value n, value v) {
         time_once();
         o.frames = zykcommon::parse_frame_range(v, n);
       }},
      {"--fps", true,
       [&o](value, value v) {
         if (o.fps) throw usage_error("give --fps at most once");
         o.fps = parse_fps(v);
       }},
  };
}

// The options come first, each as --option VALUE or --option=VALUE; the first argument
// that is not an option is the command, and every argument after it is the command's own.
// --help and --version end the parsing.
options parse_options(int argc, char** argv) {
  options o;
  zykcommon::parse_settings settings;
  settings.options_before_operands = true;
  settings.missing_value = "expects a value";
  const std::vector<std::string> operands =
      zykcommon::parse_arguments(argc, argv, option_table(o), settings);
  if (o.help || o.version) return o;
  if (!o.scene_file && !o.fountain) {
    const std::string late = scene_option_after_command(operands);
    if (!late.empty()) throw usage_error("options go before the command: " + late);
    throw usage_error("give --scene or --fountain");
  }
  if (o.scene_file && (o.frame || o.fps)) {
    throw usage_error("--frame and --fps set the fountain's time: give them with --fountain");
  }
  if (o.fountain && o.frames &&
      !(fountain_frame(o.frames->first) && fountain_frame(o.frames->last))) {
    throw usage_error("--frames: the fountain's frames go from -2147483648 to 2147483647, not " +
                      std::to_string(o.frames->first) + " to " + std::to_string(o.frames->last));
  }
  if (operands.empty()) throw usage_error("give the command to run");
  o.command = operands.front();
  o.args.assign(operands.begin() + 1, operands.end());
  // Else every frame would be written over one file.
  if (o.frames &&
      std::none_of(o.args.begin(), o.args.end(), zykcommon::frame_pattern::names_sequence)) {
    throw usage_error(
        "--frames: no argument of the command names a frame (a run of # or %04d in its file "
        "name)");
  }
  if (!o.plugin) o.plugin = executable_folder() + ZYKHOST_PLUGIN_FILE;
  return o;
}

/// Writes text to standard output; false, with the reason shown, when it cannot be
/// written (a full disk, a closed pipe).
bool print(const char* text, const char* what) {
  std::fputs(text, stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    report(std::string("cannot write the ") + what + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

std::string joined(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list.empty() ? "none" : list;
}

/// The scene at frame (the fountain's time; a scene file is the same at every frame). A
/// fountain's frames are ints (parse_options refuses others).
zykhost::scene build_scene(const options& o, std::int64_t frame) {
  if (!o.fountain) return zykhost::load_scene_file(*o.scene_file);
  zykhost::fountain_time time;
  time.frame = static_cast<int>(frame);
  if (o.fps) time.fps = *o.fps;
  return zykhost::make_fountain_scene(*o.fountain, zykhost::fountain_seed, time);
}

/// Reports the exception being handled as one line; zykhost's exit status for it.
int report_exception() {
  try {
    throw;
  } catch (const zykhost::host_error& e) {
    report(e.what());
  } catch (const std::bad_alloc&) {
    report("out of memory");
  } catch (const std::exception& e) {
    report(std::string("the command ended with an uncaught exception: ") + e.what());
  } catch (...) {
    report("the command ended with an uncaught exception");
  }
  return exit_host_failed;
}

/// The command's arguments at frame: each one that names a sequence gets the frame in its
/// frame field, by the rule of every tool (common/frame_sequence.hpp); the others are kept.
std::vector<std::string> arguments_at(const std::vector<std::string>& args, std::int64_t frame) {
  std::vector<std::string> at_frame;
  for (const std::string& arg : args) {
    at_frame.push_back(zykcommon::frame_pattern::names_sequence(arg)
                           ? zykcommon::frame_pattern(arg).path(frame)
                           : arg);
  }
  return at_frame;
}

/// Builds the scene at frame and runs the command with the frame put into its arguments.
int run_frame(const options& o, std::int64_t frame) {
  zykhost::set_current_scene(build_scene(o, frame));
  return zykhost::run_command(o.command, arguments_at(o.args, frame)) ? exit_success
                                                                      : exit_command_failed;
}

/// Runs the command at each frame of the range, in order, until one fails; that frame's
/// status, or success.
int run_frames(const options& o, const zykcommon::frame_range& range) {
  std::int64_t frame = range.first;
  while (true) {
    int status = exit_success;
    try {
      status = run_frame(o, frame);
    } catch (...) {
      status = report_exception();
    }
    if (status != exit_success) {
      report("frame " + std::to_string(frame) + " failed (status " + std::to_string(status) + ")");
      return status;
    }
    // The distance left, unsigned, so that a range ending at the largest frame ends.
    const std::uint64_t left =
        static_cast<std::uint64_t>(range.last) - static_cast<std::uint64_t>(frame);
    if (left < static_cast<std::uint64_t>(range.step)) return exit_success;
    frame = static_cast<std::int64_t>(static_cast<std::uint64_t>(frame) +
                                      static_cast<std::uint64_t>(range.step));
  }
}

int run(const options& o) {
  // A single run builds its scene before loading the plug-in, so that a bad scene is
  // reported first; a run over frames builds each frame's scene in turn.
  if (!o.frames) zykhost::set_current_scene(build_scene(o, o.frame.value_or(1)));
  const std::string& plugin_file = *o.plugin;
  zykhost::plugin_module plugin(plugin_file);
  const MStatus loaded = plugin.initialize();
  if (!loaded) {
    report(plugin_file + ": initializePlugin failed: " + loaded.errorString().asChar());
    return exit_host_failed;
  }
  if (!zykhost::find_command(o.command)) {
    report(plugin_file + ": the plug-in has no command \"" + o.command +
           "\" (it has: " + joined(zykhost::command_names()) + ")");
    return exit_host_failed;
  }
  const int status =
      o.frames ? run_frames(o, *o.frames)
               : (zykhost::run_command(o.command, o.args) ? exit_success : exit_command_failed);
  const MStatus unloaded = plugin.uninitialize();
  if (!unloaded) {
    report(plugin_file + ": uninitializePlugin failed: " + unloaded.errorString().asChar());
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // Plain \n line ends on both streams, as on Linux, so that scripts read both builds alike.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  try {
    const options o = parse_options(argc, argv);
    if (o.help) return print(usage_text, "help") ? exit_success : exit_host_failed;
    if (o.version) {
      return print("zykhost (ZYKExporter) " ZYK_VERSION "\n", "version") ? exit_success
                                                                         : exit_host_failed;
    }
    return run(o);
  } catch (const usage_error& e) {
    report(e.what());
    std::fputs("Try 'zykhost --help'.\n", stderr);
  } catch (...) {
    return report_exception();
  }
  return exit_host_failed;
}
