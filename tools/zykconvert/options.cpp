#include "options.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zykconvert {

namespace {

unsigned parse_threads(const char* text) {
  unsigned value = 0;
  const char* end = text + std::strlen(text);
  const auto result = std::from_chars(text, end, value);
  if (end == text || result.ec != std::errc() || result.ptr != end || value > 4096) {
    throw usage_error(std::string("--threads needs a whole number from 0 to 4096, not \"") + text +
                      "\"");
  }
  return value;
}

double parse_voxel_size(const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(value) || value <= 0) {
    throw usage_error(std::string("--voxel-size needs a positive number, not \"") + text + "\"");
  }
  return value;
}

}  // namespace

const char* usage_line() {
  return "usage: zykconvert [--threads N] [--fast] [--voxel-size S] [--quiet] INPUT OUTPUT\n";
}

const char* help_text() {
  return "usage: zykconvert [--threads N] [--fast] [--voxel-size S] [--quiet] INPUT OUTPUT\n"
         "\n"
         "Converts particle files between ZYK, OpenVDB Points and PLY, keeping every value\n"
         "exactly. The formats come from the extensions .zyk, .vdb and .ply (any case):\n"
         "ZYK to VDB, VDB to ZYK, ZYK to PLY, PLY to ZYK, and ZYK to ZYK (a rewrite);\n"
         "VDB and PLY also convert into each other. PLY is written binary little-endian\n"
         "with one vertex element (Color also as uchar red green blue), and read in ASCII\n"
         "or either binary byte order (the vertex element; others are skipped).\n"
         "\n"
         "  --threads N       threads for compression and for building the points grid\n"
         "                    (0, the default: every core)\n"
         "  --fast            ZYK output: fast compression, several times as fast for about\n"
         "                    1 % more bytes (zykio's zyk_compression::fast)\n"
         "  --voxel-size S    VDB output: the voxel size, rounded to the nearest power of\n"
         "                    two so that positions stay exact (default: chosen for about\n"
         "                    8 points per voxel)\n"
         "  --quiet           no progress line (drawn only when standard error is a terminal)\n"
         "\n"
         "Channels: Position is VDB's P and PLY's x y z; Velocity, Color, ID and Density\n"
         "are VDB's v, Cd, id and density; other channels keep their names (in PLY a\n"
         "channel of arity n > 1 is <name>_x.. or <name>_0..). The ZYK channel table\n"
         "travels in the VDB grid's metadata and in PLY comments, so converting back\n"
         "restores it. uint64 channels cannot go to VDB; int64 and uint64 channels cannot\n"
         "go to PLY; VDB positions must be float32[3] or float16[3].\n"
         "\n"
         "Order: VDB stores points voxel by voxel, so a round trip through VDB keeps every\n"
         "record but not their order; a round trip through PLY keeps the order.\n"
         "\n"
         "The output is written beside OUTPUT and renamed over it only when complete; an\n"
         "OUTPUT that is the INPUT is refused.\n"
         "Exit status: 0 success, 1 a file could not be converted, 2 bad usage.\n";
}

options parse_options(int argc, const char* const argv[]) {
  options parsed;
  std::vector<std::string> files;
  bool only_files = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) throw usage_error(arg + " needs a value");
      return argv[++i];
    };
    if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
      files.push_back(arg);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "--help" || arg == "-h") {
      parsed.help = true;
      return parsed;
    } else if (arg == "--threads") {
      parsed.threads = parse_threads(value());
    } else if (arg == "--fast") {
      parsed.fast = true;
    } else if (arg == "--voxel-size") {
      parsed.voxel_size = parse_voxel_size(value());
    } else if (arg == "--quiet" || arg == "-q") {
      parsed.quiet = true;
    } else {
      throw usage_error("unknown option \"" + arg + "\"");
    }
  }
  if (files.size() != 2) throw usage_error("needs an INPUT and an OUTPUT file");
  parsed.input = files[0];
  parsed.output = files[1];
  return parsed;
}

}  // namespace zykconvert
