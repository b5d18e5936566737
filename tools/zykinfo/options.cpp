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

void set_mode(options& parsed, mode what, const std::string& option) {
  if (parsed.what != mode::header) {
    throw usage_error(option + " cannot be combined with another mode");
  }
  parsed.what = what;
}

}  // namespace

// A build without a PNG library (the Windows cross build) has no --preview.
constexpr bool has_preview = ZYKINFO_HAS_PREVIEW;

const char* usage_text() {
  static const std::string text =
      std::string(
          "usage: zykinfo [--unclosed] FILE...\n"
          "       zykinfo --stats [--unclosed] FILE...\n"
          "       zykinfo --check [--unclosed] FILE...\n"
          "       zykinfo --dump [--head N] [--unclosed] FILE\n") +
      (has_preview ? "       zykinfo --preview OUT.png [--size PIXELS] [--unclosed] FILE\n" : "") +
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
      "  --unclosed         also read files whose writer never closed them\n"
      "Exit status: 0 success, 1 a file could not be read, 2 bad usage.\n";
  return text.c_str();
}

options parse_options(int argc, const char* const argv[]) {
  options parsed;
  bool head_given = false;
  bool size_given = false;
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
  if (parsed.files.empty()) throw usage_error("no file given");
  if ((parsed.what == mode::dump || parsed.what == mode::preview) && parsed.files.size() > 1) {
    throw usage_error(std::string(parsed.what == mode::dump ? "--dump" : "--preview") +
                      " reads one file");
  }
  return parsed;
}

}  // namespace zykinfo
