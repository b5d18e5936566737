/*
 * Turns the command line into one `options` value, or throws usage_error, which main() reports
 * with exit status 2. parse_options() hands the rule table to the shared argument parser, whose
 * handlers write into a parse_state as options are met. A handler checks its own value and that no
 * second mode is chosen. Whether options fit each other and the files is checked afterwards, when
 * everything is known, so their order on the command line does not matter there. The help and
 * version texts are built here too, and the help follows the same build switch as --preview.
 */
#include "options.hpp"

#include <algorithm>
#include <string>

#include "common/option_parser.hpp"

namespace zykinfo {
namespace {

using zykcommon::option_rule;
using zykcommon::usage_error;

// A build without a PNG library (the Windows cross build) has no --preview.
constexpr bool has_preview = ZYKINFO_HAS_PREVIEW;

// What parsing has seen so far, beyond the options themselves.
struct parse_state {
  options parsed;
  // These flags tell an option that was given from one left at its default, which the value alone
  // cannot: "--size 512" without --preview is an error although 512 is the default size. --frames
  // needs no flag here because `parsed.frames` itself tests false when unset, and the one for
  // --color-channels lives in `options` because the page settings need it too.
  bool head_given = false;
  bool size_given = false;
  bool max_points_given = false;
  bool fps_given = false;
  bool jobs_given = false;
};

// Checks only that the text is a whole number. A caller with a range to keep must test the result
// itself, as --head does not: it takes any count, 0 included.
std::uint64_t parse_count(const std::string& option, const std::string& text) {
  std::uint64_t value = 0;
  if (!zykcommon::read_whole_number(text, value)) {
    throw usage_error(option + " needs a whole number, not \"" + text + "\"");
  }
  return value;
}

// Adds the comma-separated names of `list` to `names`, skipping empty ones.
void split_names(const std::string& list, std::vector<std::string>& names) {
  // With "A,,B" the passes see [0,1), the empty [2,2), then [3,4), and add "A" and "B". The last
  // name ends at list.size(), so `begin` becomes size + 1 and the loop stops; an empty list takes
  // one pass and adds nothing. Names are appended, so a repeated --color-channels extends the
  // earlier list.
  std::size_t begin = 0;
  while (begin <= list.size()) {
    std::size_t end = list.find(',', begin);
    if (end == std::string::npos) end = list.size();
    if (end > begin) names.push_back(list.substr(begin, end - begin));
    begin = end + 1;
  }
}

// mode::header doubles as "no mode chosen yet", so the same mode given twice is refused as well.
void set_mode(options& parsed, mode what, const std::string& option) {
  if (parsed.what != mode::header) {
    throw usage_error(option + " cannot be combined with another mode");
  }
  parsed.what = what;
}

using value = const std::string&;

// zykinfo's options, applied to `s`.
std::vector<option_rule> option_table(parse_state& s) {
  // Sets the mode directly instead of through set_mode(), so --help after another mode, as in
  // "--stats --help", is not an error.
  auto help = [&s](value, value) { s.parsed.what = mode::help; };
  auto mode_of = [&s](mode what) {
    // `what` is captured by copy because it is a parameter of mode_of, gone by the time the
    // handler runs. `s` is captured by reference in every handler, so the parse_state must outlive
    // the table.
    return [&s, what](value n, value) { set_mode(s.parsed, what, n); };
  };
  return {
      {"--help", false, help, true},
      {"-h", false, help, true},
      {"--version", false, [&s](value, value) { s.parsed.what = mode::version; }, true},
      {"--stats", false, mode_of(mode::stats)},
      {"--check", false, mode_of(mode::check)},
      {"--dump", false, mode_of(mode::dump)},
      {"--preview", true,
       [&s](value n, value v) {
         // Tested before set_mode(), so a build without the preview names the real reason even
         // when another mode was already given.
         if (!has_preview) throw usage_error("--preview is not in this build (it needs libpng)");
         set_mode(s.parsed, mode::preview, n);
         s.parsed.preview_path = v;
       }},
      {"--html", true,
       [&s](value n, value v) {
         set_mode(s.parsed, mode::html, n);
         s.parsed.html_path = v;
       }},
      {"--max-points", true,
       [&s](value n, value v) {
         s.parsed.max_points = parse_count(n, v);
         if (s.parsed.max_points < 1 || s.parsed.max_points > max_html_points) {
           throw usage_error("--max-points must be from 1 to " + std::to_string(max_html_points));
         }
         s.max_points_given = true;
       }},
      {"--color-channels", true,
       [&s](value, value v) {
         split_names(v, s.parsed.color_channels);
         s.parsed.color_channels_given = true;
       }},
      {"--fps", true,
       [&s](value n, value v) {
         const std::uint64_t fps = parse_count(n, v);
         // The range is tested on the 64-bit value, before the cast below. Cast first, 4294967297
         // would wrap to 1 and pass. --size and --jobs keep the same order.
         if (fps < 1 || fps > max_fps) {
           throw usage_error("--fps must be from 1 to " + std::to_string(max_fps));
         }
         s.parsed.fps = static_cast<std::uint32_t>(fps);
         s.fps_given = true;
       }},
      {"--head", true,
       [&s](value n, value v) {
         s.parsed.head = parse_count(n, v);
         s.head_given = true;
       }},
      {"--size", true,
       [&s](value n, value v) {
         const std::uint64_t size = parse_count(n, v);
         if (size < 1 || size > max_preview_size) {
           throw usage_error("--size must be from 1 to " + std::to_string(max_preview_size));
         }
         s.parsed.size = static_cast<std::uint32_t>(size);
         s.size_given = true;
       }},
      {"--frames", true,
       [&s](value n, value v) { s.parsed.frames = zykcommon::parse_frame_range(v, n); }},
      {"--jobs", true,
       [&s](value n, value v) {
         std::uint64_t jobs = 0;
         // Does not use parse_count(), so that text that is no number and a number that is too
         // large get the same message with the range. 0 is valid and means one per core.
         if (!zykcommon::read_whole_number(v, jobs) || jobs > max_jobs) {
           throw usage_error(n + " needs a whole number from 0 to " + std::to_string(max_jobs) +
                             ", not \"" + v + "\"");
         }
         s.parsed.jobs = static_cast<unsigned>(jobs);
         s.jobs_given = true;
       }},
      {"--unclosed", false, [&s](value, value) { s.parsed.allow_unclosed = true; }},
      {"--quiet", false, [&s](value, value) { s.parsed.quiet = true; }},
  };
}

}  // namespace

const char* help_text() {
  // Static, so the pointer returned below stays valid after the call. The sizes and defaults in
  // the text are typed in by hand, not taken from the constants, so a changed limit or default
  // must be changed here too.
  static const std::string text =
      std::string(
          "usage: zykinfo [--jobs N] [--frames A:B[:STEP]] [--unclosed] FILE...\n"
          "       zykinfo --stats [--jobs N] [--frames A:B[:STEP]] [--unclosed] FILE...\n"
          "       zykinfo --check [--jobs N] [--frames A:B[:STEP]] [--unclosed] FILE...\n"
          "       zykinfo --dump [--head N] [--unclosed] FILE\n") +
      (has_preview ? "       zykinfo --preview OUT.png [--size PIXELS] [--unclosed] FILE\n" : "") +
      "       zykinfo --html OUT.html [--max-points N] [--color-channels A,B...]\n"
      "               [--fps N] [--frames A:B[:STEP]] [--unclosed] FILE\n"
      "       zykinfo --help | --version\n"
      "\n"
      "Shows ZYK particle files. Without a mode: the header and channel table, read\n"
      "without decompressing the body.\n"
      "  --stats            per channel component: min, max and mean of the finite\n"
      "                     values, and the number of NaNs and infinities\n"
      "  --check            read the whole file; exit status 0 when it is sound\n"
      "  --dump             the records as CSV; --head N stops after N records\n" +
      (has_preview ? "  --preview OUT.png  a picture of the Position channel (default 512 pixels\n"
                     "                     square, --size PIXELS up to 4096)\n"
                   : "") +
      "  --html OUT.html    one page that shows the particles in 3D in a browser; an\n"
      "                     even sample of --max-points N (default 2500000) when\n"
      "                     there are more; --color-channels names the channels\n"
      "                     to colour by (default: those of one component and\n"
      "                     the length of each vector, |Velocity|); FILE may be\n"
      "                     a sequence, out.####.zyk, played at --fps N (24)\n"
      "  --unclosed         also read files whose writer never closed them\n"
      "  --quiet            no progress line on a terminal during long runs\n"
      "  --frames A:B[:STEP]\n"
      "                     of a sequence, only frames A to B (every STEP-th)\n"
      "  --jobs N           frames of a sequence read at once, never more than the\n"
      "                     cores; 0, the default: one per core\n"
      "A FILE with a run of # or a %04d field (out.####.zyk) is a sequence: one file\n"
      "per frame, the frames on disk in order, every one from the first to the last\n"
      "present (or of --frames) must exist; a file of that very name is read as\n"
      "itself when no frame of it exists. Without a mode: the frames in brief;\n"
      "--check: a line per frame that fails and one for the whole; --stats: over\n"
      "every frame; the output is the same for any --jobs.\n"
      "An option's value may also follow it after '=': --head=10.\n"
      "Exit status: 0 success, 1 a file could not be read, 2 bad usage.\n";
  return text.c_str();
}

std::string version_text() {
  return std::string("zykinfo (ZYKExporter) ") + ZYK_VERSION + "\n";
}

options parse_options(int argc, const char* const argv[]) {
  parse_state state;
  options& parsed = state.parsed;
  const std::vector<std::string> names =
      zykcommon::parse_arguments(argc, argv, option_table(state));
  // Returns before any file or combination check, so "--help --head 5" with no FILE still
  // succeeds; `files` is left empty.
  if (parsed.what == mode::help || parsed.what == mode::version) return parsed;
  // Whether each FILE is a sequence depends on what is on disk ("a#b.zyk" may be a file).
  for (const std::string& name : names) parsed.files.emplace_back(name);
  if (state.head_given && parsed.what != mode::dump) throw usage_error("--head goes with --dump");
  if (state.size_given && parsed.what != mode::preview) {
    throw usage_error("--size goes with --preview");
  }
  if (state.max_points_given && parsed.what != mode::html) {
    throw usage_error("--max-points goes with --html");
  }
  if (state.fps_given && parsed.what != mode::html) throw usage_error("--fps goes with --html");
  if (parsed.color_channels_given && parsed.what != mode::html) {
    throw usage_error("--color-channels goes with --html");
  }
  if (parsed.files.empty()) throw usage_error("no file given");
  // One sequence among the files is enough: "--jobs 4 a.zyk out.####.zyk" passes, though a.zyk is
  // read as a single file.
  const bool any_sequence =
      std::any_of(parsed.files.begin(), parsed.files.end(),
                  [](const zykcommon::named_input& file) { return file.is_sequence(); });
  if (state.jobs_given && !any_sequence) throw usage_error("--jobs goes with a sequence");
  // --html accepts a sequence, so the test above does not stop it. Dump and preview refuse
  // sequences below, which leaves --jobs to the three text modes.
  if (state.jobs_given && parsed.what == mode::html) {
    throw usage_error("--jobs goes with the summary, --check or --stats");
  }
  if (parsed.frames && !any_sequence) {
    throw usage_error("--frames goes with a sequence (a FILE with a run of # or %04d)");
  }
  if (any_sequence && parsed.what == mode::dump) throw usage_error("--dump reads one file");
  if (any_sequence && parsed.what == mode::preview) {
    throw usage_error("--preview reads one file (one frame of a sequence)");
  }
  // The summary, --stats and --check take several files, and main() runs them one after another.
  // For those the name stays null and nothing is thrown.
  if (parsed.files.size() > 1) {
    const char* one_file_mode = parsed.what == mode::dump      ? "--dump"
                                : parsed.what == mode::preview ? "--preview"
                                : parsed.what == mode::html    ? "--html"
                                                               : nullptr;
    if (one_file_mode) throw usage_error(std::string(one_file_mode) + " reads one file");
  }
  return parsed;
}

}  // namespace zykinfo
