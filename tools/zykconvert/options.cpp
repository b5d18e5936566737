/*
 * Turns the command line into an `options` value and holds the help and version texts.
 * parse_options has zykcommon::parse_arguments apply a table of rules whose lambdas write straight
 * into the result, then checks what no single option can decide: the number of operands, whether
 * INPUT names a sequence, and which options go with which files. Wrong usage leaves as a
 * usage_error, which main reports with exit status 2. The VDB options and their help lines are
 * compiled under the same condition, so a build's help matches the options it accepts.
 */
#include "options.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "common/option_parser.hpp"
#include "file_formats.hpp"

namespace zykconvert {

namespace {

using zykcommon::usage_error;

// Serves both --threads and --jobs, so the option's name comes in for the message. 0 is accepted
// and stands for the default of either option.
unsigned parse_threads(const std::string& option, const std::string& text) {
  std::uint64_t value = 0;
  // `value` is compared only once the text has been read as a number. The upper bound also makes
  // the cast below lossless.
  if (!zykcommon::read_whole_number(text, value) || value > 4096) {
    throw usage_error(option + " needs a whole number from 0 to 4096, not \"" + text + "\"");
  }
  return static_cast<unsigned>(value);
}

#if ZYKCONVERT_HAS_VDB
double parse_voxel_size(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Four ways to fail: no number at the start (`end` has not moved), text left after it ("0.1x"
  // stops at the x), infinity or NaN ("1e999" overflows to infinity), and zero or less. Zero has
  // to be refused because format_options::voxel_size uses 0 for "choose one".
  if (end == text.c_str() || *end != '\0' || !std::isfinite(value) || value <= 0) {
    throw usage_error("--voxel-size needs a positive number, not \"" + text + "\"");
  }
  return value;
}

bool parse_positions(const std::string& text) {
  // float32 is the one value taken, in exactly this spelling, so the function either throws or
  // returns true, and its result can go straight into `narrow_positions`.
  if (text != "float32") {
    throw usage_error("--positions takes float32 (float64 positions narrowed for VDB), not \"" +
                      text + "\"");
  }
  return true;
}
#endif

// "one argument too many, from "c" on: ...", for more than two operands.
std::string too_many(const std::vector<std::string>& files) {
  // Needs more than two operands: with fewer the unsigned subtraction would wrap and files[2]
  // would not exist. Five operands give 3, hence "3 arguments too many", starting from the third.
  const std::size_t extra = files.size() - 2;
  const std::string count = extra == 1 ? "one argument" : std::to_string(extra) + " arguments";
  return count + " too many, from \"" + files[2] +
         "\" on: zykconvert takes one INPUT and one OUTPUT file";
}

using value = const std::string&;

// zykconvert's options, applied to `parsed`.
std::vector<zykcommon::option_rule> option_table(options& parsed, bool& jobs_given) {
  // The lambdas keep references to `parsed` and `jobs_given`, so both must outlive the returned
  // rules. Each receives the option's name first and its value second; flags ignore both.
  auto help = [&parsed](value, value) { parsed.help = true; };
  auto quiet = [&parsed](value, value) { parsed.quiet = true; };
  std::vector<zykcommon::option_rule> rules = {
      {"--help", false, help, true},
      {"-h", false, help, true},
      {"--version", false, [&parsed](value, value) { parsed.version = true; }, true},
      {"--threads", true, [&parsed](value n, value v) { parsed.threads = parse_threads(n, v); }},
      {"--fast", false, [&parsed](value, value) { parsed.fast = true; }},
      {"--ascii", false, [&parsed](value, value) { parsed.ascii = true; }},
      {"--jobs", true,
       [&parsed, &jobs_given](value n, value v) {
         parsed.jobs = parse_threads(n, v);
         // Noted apart from the number because --jobs 0 equals the default: the value alone cannot
         // tell whether the option was given, which parse_options needs to know.
         jobs_given = true;
       }},
      {"--frames", true,
       [&parsed](value n, value v) { parsed.frames = zykcommon::parse_frame_range(v, n); }},
      {"--quiet", false, quiet},
      {"-q", false, quiet},
  };
#if ZYKCONVERT_HAS_VDB
  rules.push_back({"--voxel-size", true,
                   [&parsed](value, value v) { parsed.voxel_size = parse_voxel_size(v); }});
  rules.push_back({"--positions", true,
                   [&parsed](value, value v) { parsed.narrow_positions = parse_positions(v); }});
#endif
  return rules;
}

}  // namespace

// The help; the lines of the VDB format only where it is built (not where OpenVDB is missing).
const char* help_text() {
  // Adjacent literals are joined into one string at compile time, which is why #if can select
  // lines in the middle of it. Several passages exist twice, once for each kind of build, so a
  // change to the wording about formats, channels or order usually has to be made in both
  // branches.
  return "usage: zykconvert [--threads N] [--fast] "
#if ZYKCONVERT_HAS_VDB
         "[--voxel-size S] [--positions float32] "
#endif
         "[--quiet] INPUT OUTPUT\n"
         "       zykconvert [--jobs N] [--frames A:B[:STEP]] [--threads N] [--fast]\n"
#if ZYKCONVERT_HAS_VDB
         "                  [--voxel-size S] [--positions float32] [--quiet]\n"
         "                  IN.####.zyk OUT.####.vdb\n"
         "       zykconvert --help | --version\n"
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
#else
         "                  [--quiet] IN.####.zyk OUT.####.ply\n"
         "       zykconvert --help | --version\n"
         "\n"
         "Converts particle files between ZYK and PLY, keeping every value exactly. The\n"
         "formats come from the extensions .zyk and .ply (any case): ZYK to PLY, PLY to\n"
         "ZYK, and ZYK to ZYK (a rewrite). PLY is written binary little-endian with one\n"
         "vertex element (Color also as uchar red green blue), and read in ASCII or either\n"
         "binary byte order (the vertex element; others are skipped). This build has no\n"
         "OpenVDB support.\n"
         "\n"
         "  --threads N       threads for compression (0, the default: every core)\n"
#endif
         "  --fast            ZYK output: fast compression, several times as fast for a\n"
         "                    few % more bytes (4 % on a 10^6-particle fountain export;\n"
         "                    zykio's zyk_compression::fast)\n"
         "  --ascii           PLY output as text (format ascii 1.0) in place of binary,\n"
         "                    each value in the shortest form that reads back exactly\n"
#if ZYKCONVERT_HAS_VDB
         "  --voxel-size S    VDB output: the voxel size, rounded to the nearest power of\n"
         "                    two so that positions stay exact (default: the size that\n"
         "                    gives about 8 points per voxel of the points' bounding box)\n"
         "  --positions float32  VDB output: float64 positions narrowed to float32 (VDB\n"
         "                    keeps float32 exactly); says the largest change\n"
#endif
         "  --quiet           no progress line (drawn only when standard error is a terminal)\n"
         "\n"
         "Sequences: an INPUT with a run of # or a %04d field (in.####.zyk) names one file\n"
         "per frame, every one from the first to the last on disk (a file of that very name\n"
         "is read as itself when no frame exists); each is converted into the OUTPUT\n"
         "pattern's file of the same frame number (OUTPUT must be a pattern too; beside one\n"
         "INPUT file, OUTPUT is one file whatever its name).\n"
         "  --jobs N          frames converted at once, never more than the cores the\n"
         "                    process may run on (more would only hold frames in memory);\n"
         "                    0, the default: one per core. While several run, each\n"
         "                    frame's writer uses one thread unless --threads says\n"
         "                    otherwise (the fastest split measured)\n"
         "  --frames A:B[:STEP]\n"
         "                    only frames A to B (every STEP-th); each must exist\n"
         "A frame that fails is named and stops the run; the frames written are kept.\n"
         "\n"
#if ZYKCONVERT_HAS_VDB
         "Channels: Position is VDB's P and PLY's x y z; Velocity, Color, ID, Density and\n"
         "Normal are VDB's v, Cd, id, density and N; other channels keep their names (in PLY a\n"
         "channel of arity n > 1 is <name>_x.. or <name>_0..). The ZYK channel table\n"
         "travels in the VDB grid's metadata and in PLY comments, so converting back\n"
         "restores it. uint64 channels cannot go to VDB; int64 and uint64 channels cannot\n"
         "go to PLY; VDB positions must be float32[3] or float16[3] (float64[3] with\n"
         "--positions float32).\n"
         "\n"
         "Order: VDB stores points voxel by voxel, so a round trip through VDB keeps every\n"
         "record but not their order; a round trip through PLY keeps the order.\n"
#else
         "Channels: Position is PLY's x y z; other channels keep their names (a channel of\n"
         "arity n > 1 is <name>_x.. or <name>_0..). The ZYK channel table travels in PLY\n"
         "comments, so converting back restores it. int64 and uint64 channels cannot go\n"
         "to PLY.\n"
         "\n"
         "Order: a round trip through PLY keeps every record and their order.\n"
#endif
         "\n"
         "The output is written beside OUTPUT and renamed over it only when complete; an\n"
         "OUTPUT that is the INPUT (for a sequence: any output that is any input frame) is\n"
         "refused, and so is an INPUT that is not a regular file (a FIFO, a device).\n"
         "An option's value may also follow it after '=': --threads=4.\n"
         "Exit status: 0 success, 1 a file could not be converted, 2 bad usage.\n";
}

std::string version_text() {
  // The first literal becomes a std::string so that + can append the rest; two plain literals
  // cannot be added.
  return std::string("zykconvert (ZYKExporter) ") + ZYK_VERSION + "\n";
}

options parse_options(int argc, const char* const argv[]) {
  options parsed;
  bool jobs_given = false;
  // The options land in `parsed` as a side effect of the rules; what comes back is the operands,
  // in which INPUT and OUTPUT are told apart by position alone.
  const std::vector<std::string> files =
      zykcommon::parse_arguments(argc, argv, option_table(parsed, jobs_given));
  // Ahead of the operand checks, so that --help and --version work without files. `input` and
  // `output` are not filled in then, so a caller has to look at these two flags first, as main
  // does.
  if (parsed.help || parsed.version) return parsed;
  // Has to come before the test for exactly two, which would otherwise answer three operands with
  // "needs an INPUT and an OUTPUT file". It also guarantees too_many the size it depends on.
  if (files.size() > 2) throw usage_error(too_many(files));
  if (files.size() != 2) throw usage_error("needs an INPUT and an OUTPUT file");
  parsed.input = files[0];
  parsed.output = files[1];
  // The input decides: an OUTPUT is a pattern only beside a sequence, so that a file converts
  // into "out#1.ply" as named.
  zykcommon::named_input input(parsed.input);
  if (input.is_sequence()) {
    // Each frame is written to the OUTPUT file of its own number, so a plain name would leave all
    // frames sharing one file.
    if (!zykcommon::frame_pattern::names_sequence(parsed.output)) {
      throw usage_error("INPUT names a sequence; OUTPUT must name one too (a run of # or %04d)");
    }
    // `input` is moved from here and must not be used below. A filled `sequence` is what makes
    // main convert a sequence rather than a single file.
    parsed.sequence = std::move(input);
  }
  // Compares pointers into the one format table. The ply row is in every build, so format_named
  // cannot return nullptr here, and an OUTPUT of unknown extension (nullptr) differs from it and
  // is refused too. "OUT.PLY" passes, since format_of ignores case.
  if (parsed.ascii && format_of(parsed.output) != format_named("ply")) {
    throw usage_error("--ascii goes with a .ply OUTPUT");
  }
  // These two checks rely on `sequence` having been settled above. They refuse the options beside
  // a single file instead of silently ignoring them: "--jobs 0 a.zyk b.ply" is an error although 0
  // is the default.
  if (!parsed.sequence && parsed.frames) throw usage_error("--frames goes with a sequence");
  if (!parsed.sequence && jobs_given) throw usage_error("--jobs goes with a sequence");
  return parsed;
}

}  // namespace zykconvert
