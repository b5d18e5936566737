#include "options.hpp"

#include <charconv>
#include <cstring>
#include <string>

namespace zykinfo {
namespace {

std::uint64_t parse_count(const std::string& option, const char* text) {
  std::uint64_t value = 0;
  const char* end = text + std::strlen(text);
  const auto result = std::from_chars(text, end, value);
  if (end == text || result.ec != std::errc() || result.ptr != end) {
    throw usage_error(option + " needs a whole number, not \"" + text + "\"");
  }
  return value;
}

// Adds the comma-separated names of `list` to `names`, skipping empty ones.
void split_names(const std::string& list, std::vector<std::string>& names) {
  std::size_t begin = 0;
  while (begin <= list.size()) {
    std::size_t end = list.find(',', begin);
    if (end == std::string::npos) end = list.size();
    if (end > begin) names.push_back(list.substr(begin, end - begin));
    begin = end + 1;
  }
}

void set_mode(options& parsed, mode what, const std::string& option) {
  if (parsed.what != mode::header) {
    throw usage_error(option + " cannot be combined with another mode");
  }
  parsed.what = what;
}

}  // namespace

// A build without a PNG library (the Windows cross build) has no --preview, and one without
// the tools' output-file support (the same build) no --html.
constexpr bool has_preview = ZYKINFO_HAS_PREVIEW;
constexpr bool has_html = ZYKINFO_HAS_HTML;

const char* usage_text() {
  static const std::string text =
      std::string(
          "usage: zykinfo [--unclosed] FILE...\n"
          "       zykinfo --stats [--unclosed] FILE...\n"
          "       zykinfo --check [--unclosed] FILE...\n"
          "       zykinfo --dump [--head N] [--unclosed] FILE\n") +
      (has_preview ? "       zykinfo --preview OUT.png [--size PIXELS] [--unclosed] FILE\n" : "") +
      (has_html ? "       zykinfo --html OUT.html [--max-points N] [--color-channels A,B...]\n"
                  "               [--unclosed] FILE\n"
                : "") +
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
      (has_html ? "  --html OUT.html    one page that shows the particles in 3D in a browser; an\n"
                  "                     even sample of --max-points N (default 1000000) when\n"
                  "                     there are more; --color-channels names the channels\n"
                  "                     to colour by (default: those of one component)\n"
                : "") +
      "  --unclosed         also read files whose writer never closed them\n"
      "Exit status: 0 success, 1 a file could not be read, 2 bad usage.\n";
  return text.c_str();
}

options parse_options(int argc, const char* const argv[]) {
  options parsed;
  bool head_given = false;
  bool size_given = false;
  bool max_points_given = false;
  bool only_files = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) throw usage_error(arg + " needs a value");
      return argv[++i];
    };
    if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
      parsed.files.push_back(arg);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "--help" || arg == "-h") {
      parsed.what = mode::help;
      return parsed;
    } else if (arg == "--stats") {
      set_mode(parsed, mode::stats, arg);
    } else if (arg == "--check") {
      set_mode(parsed, mode::check, arg);
    } else if (arg == "--dump") {
      set_mode(parsed, mode::dump, arg);
    } else if (arg == "--preview") {
      if (!has_preview) {
        throw usage_error("--preview is not in this build (it needs libpng)");
      }
      set_mode(parsed, mode::preview, arg);
      parsed.preview_path = value();
    } else if (arg == "--html") {
      if (!has_html) {
        throw usage_error("--html is not in this build (it needs the tools' output-file support)");
      }
      set_mode(parsed, mode::html, arg);
      parsed.html_path = value();
    } else if (arg == "--max-points") {
      parsed.max_points = parse_count(arg, value());
      if (parsed.max_points < 1 || parsed.max_points > max_html_points) {
        throw usage_error("--max-points must be from 1 to " + std::to_string(max_html_points));
      }
      max_points_given = true;
    } else if (arg == "--color-channels") {
      split_names(value(), parsed.color_channels);
      parsed.color_channels_given = true;
    } else if (arg == "--head") {
      parsed.head = parse_count(arg, value());
      head_given = true;
    } else if (arg == "--size") {
      const std::uint64_t size = parse_count(arg, value());
      if (size < 1 || size > max_preview_size) {
        throw usage_error("--size must be from 1 to " + std::to_string(max_preview_size));
      }
      parsed.size = static_cast<std::uint32_t>(size);
      size_given = true;
    } else if (arg == "--unclosed") {
      parsed.allow_unclosed = true;
    } else {
      throw usage_error("unknown option " + arg);
    }
  }
  if (head_given && parsed.what != mode::dump) throw usage_error("--head goes with --dump");
  if (size_given && parsed.what != mode::preview) throw usage_error("--size goes with --preview");
  if (max_points_given && parsed.what != mode::html) {
    throw usage_error("--max-points goes with --html");
  }
  if (parsed.color_channels_given && parsed.what != mode::html) {
    throw usage_error("--color-channels goes with --html");
  }
  if (parsed.files.empty()) throw usage_error("no file given");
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
