#include "options.hpp"

#include <charconv>
#include <cstring>
#include <string>

namespace zykinfo {
namespace {

// A build without a PNG library (the Windows cross build) has no --preview, and one without
// the tools' output-file support (the same build) no --html.
constexpr bool has_preview = ZYKINFO_HAS_PREVIEW;
constexpr bool has_html = ZYKINFO_HAS_HTML;

// What parsing has seen so far, beyond the options themselves.
struct parse_state {
  options parsed;
  bool head_given = false;
  bool size_given = false;
  bool max_points_given = false;
};

// One option: its name, whether it takes a value, and what it does with it.
struct option_rule {
  const char* name;
  bool takes_value;
  void (*apply)(parse_state& state, const std::string& name, const std::string& value);
};

std::uint64_t parse_count(const std::string& option, const std::string& text) {
  std::uint64_t value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto result = std::from_chars(begin, end, value);
  if (end == begin || result.ec != std::errc() || result.ptr != end) {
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

using value = const std::string&;

const option_rule option_table[] = {
    {"--help", false, [](parse_state& s, value, value) { s.parsed.what = mode::help; }},
    {"-h", false, [](parse_state& s, value, value) { s.parsed.what = mode::help; }},
    {"--version", false, [](parse_state& s, value, value) { s.parsed.what = mode::version; }},
    {"--stats", false, [](parse_state& s, value n, value) { set_mode(s.parsed, mode::stats, n); }},
    {"--check", false, [](parse_state& s, value n, value) { set_mode(s.parsed, mode::check, n); }},
    {"--dump", false, [](parse_state& s, value n, value) { set_mode(s.parsed, mode::dump, n); }},
    {"--preview", true,
     [](parse_state& s, value n, value v) {
       if (!has_preview) throw usage_error("--preview is not in this build (it needs libpng)");
       set_mode(s.parsed, mode::preview, n);
       s.parsed.preview_path = v;
     }},
    {"--html", true,
     [](parse_state& s, value n, value v) {
       if (!has_html) {
         throw usage_error("--html is not in this build (it needs the tools' output-file support)");
       }
       set_mode(s.parsed, mode::html, n);
       s.parsed.html_path = v;
     }},
    {"--max-points", true,
     [](parse_state& s, value n, value v) {
       s.parsed.max_points = parse_count(n, v);
       if (s.parsed.max_points < 1 || s.parsed.max_points > max_html_points) {
         throw usage_error("--max-points must be from 1 to " + std::to_string(max_html_points));
       }
       s.max_points_given = true;
     }},
    {"--color-channels", true,
     [](parse_state& s, value, value v) {
       split_names(v, s.parsed.color_channels);
       s.parsed.color_channels_given = true;
     }},
    {"--head", true,
     [](parse_state& s, value n, value v) {
       s.parsed.head = parse_count(n, v);
       s.head_given = true;
     }},
    {"--size", true,
     [](parse_state& s, value n, value v) {
       const std::uint64_t size = parse_count(n, v);
       if (size < 1 || size > max_preview_size) {
         throw usage_error("--size must be from 1 to " + std::to_string(max_preview_size));
       }
       s.parsed.size = static_cast<std::uint32_t>(size);
       s.size_given = true;
     }},
    {"--unclosed", false, [](parse_state& s, value, value) { s.parsed.allow_unclosed = true; }},
    {"--quiet", false, [](parse_state& s, value, value) { s.parsed.quiet = true; }},
};

const option_rule* find_option(const std::string& name) {
  for (const option_rule& rule : option_table) {
    if (name == rule.name) return &rule;
  }
  return nullptr;
}

}  // namespace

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
      (has_html ? "  --html OUT.html    one page that shows the particles in 3D in a browser; an\n"
                  "                     even sample of --max-points N (default 1000000) when\n"
                  "                     there are more; --color-channels names the channels\n"
                  "                     to colour by (default: those of one component)\n"
                : "") +
      "  --unclosed         also read files whose writer never closed them\n"
      "  --quiet            no progress line on a terminal during long runs\n"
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
  bool only_files = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
      parsed.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_files = true;
      continue;
    }
    const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const option_rule* rule = find_option(name);
    if (rule == nullptr) throw usage_error("unknown option " + name);
    std::string value;
    if (equals != std::string::npos) {
      if (!rule->takes_value) throw usage_error(name + " takes no value");
      value = arg.substr(equals + 1);
    } else if (rule->takes_value) {
      if (i + 1 >= argc) throw usage_error(name + " needs a value");
      value = argv[++i];
    }
    rule->apply(state, name, value);
    if (parsed.what == mode::help || parsed.what == mode::version) return parsed;
  }
  if (state.head_given && parsed.what != mode::dump) throw usage_error("--head goes with --dump");
  if (state.size_given && parsed.what != mode::preview) {
    throw usage_error("--size goes with --preview");
  }
  if (state.max_points_given && parsed.what != mode::html) {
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
