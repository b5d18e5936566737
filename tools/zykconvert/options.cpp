#include "options.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/common/option_parser.hpp"

namespace zykconvert {

namespace {

using zyktools::usage_error;

unsigned parse_threads(const std::string& text) {
  std::uint64_t value = 0;
  if (!zyktools::read_whole_number(text, value) || value > 4096) {
    throw usage_error("--threads needs a whole number from 0 to 4096, not \"" + text + "\"");
  }
  return static_cast<unsigned>(value);
}

double parse_voxel_size(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !std::isfinite(value) || value <= 0) {
    throw usage_error("--voxel-size needs a positive number, not \"" + text + "\"");
  }
  return value;
}

bool parse_positions(const std::string& text) {
  if (text != "float32") {
    throw usage_error("--positions takes float32 (float64 positions narrowed for VDB), not \"" +
                      text + "\"");
  }
  return true;
}

using value = const std::string&;

// zykconvert's options, applied to `parsed`.
std::vector<zyktools::option_rule> option_table(options& parsed) {
  auto help = [&parsed](value, value) { parsed.help = true; };
  auto quiet = [&parsed](value, value) { parsed.quiet = true; };
  return {
      {"--help", false, help, true},
      {"-h", false, help, true},
      {"--threads", true, [&parsed](value, value v) { parsed.threads = parse_threads(v); }},
      {"--voxel-size", true,
       [&parsed](value, value v) { parsed.voxel_size = parse_voxel_size(v); }},
      {"--positions", true,
       [&parsed](value, value v) { parsed.narrow_positions = parse_positions(v); }},
      {"--quiet", false, quiet},
      {"-q", false, quiet},
  };
}

}  // namespace

const char* help_text() {
  return "usage: zykconvert [--threads N] [--voxel-size S] [--positions float32] [--quiet]\n"
         "                  INPUT OUTPUT\n"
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
         "  --voxel-size S    VDB output: the voxel size, rounded to the nearest power of\n"
         "                    two so that positions stay exact (default: chosen for about\n"
         "                    8 points per voxel)\n"
         "  --positions float32  VDB output: float64 positions narrowed to float32 (VDB\n"
         "                    keeps float32 exactly); says the largest change\n"
         "  --quiet           no progress line (drawn only when standard error is a terminal)\n"
         "\n"
         "Channels: Position is VDB's P and PLY's x y z; Velocity, Color, ID and Density\n"
         "are VDB's v, Cd, id and density; other channels keep their names (in PLY a\n"
         "channel of arity n > 1 is <name>_x.. or <name>_0..). The ZYK channel table\n"
         "travels in the VDB grid's metadata and in PLY comments, so converting back\n"
         "restores it. uint64 channels cannot go to VDB; int64 and uint64 channels cannot\n"
         "go to PLY; VDB positions must be float32[3] or float16[3] (float64[3] with\n"
         "--positions float32).\n"
         "\n"
         "Order: VDB stores points voxel by voxel, so a round trip through VDB keeps every\n"
         "record but not their order; a round trip through PLY keeps the order.\n"
         "\n"
         "The output is written beside OUTPUT and renamed over it only when complete; an\n"
         "OUTPUT that is the INPUT is refused.\n"
         "An option's value may also follow it after '=': --threads=4.\n"
         "Exit status: 0 success, 1 a file could not be converted, 2 bad usage.\n";
}

options parse_options(int argc, const char* const argv[]) {
  options parsed;
  const std::vector<std::string> files =
      zyktools::parse_arguments(argc, argv, option_table(parsed));
  if (parsed.help) return parsed;
  if (files.size() != 2) throw usage_error("needs an INPUT and an OUTPUT file");
  parsed.input = files[0];
  parsed.output = files[1];
  return parsed;
}

}  // namespace zykconvert
