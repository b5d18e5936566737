#include "options.hpp"

#include <charconv>
#include <cstring>
#include <string>

namespace zykinfo {
namespace {

// A build without a PNG library (the Windows cross build) has no --preview.
constexpr bool has_preview = ZYKINFO_HAS_PREVIEW;

// What parsing has seen so far, beyond the options themselves.
struct parse_state {
  options parsed;
  bool head_given = false;
  bool size_given = false;
};

// One option: its name, whether it takes a value, and what it does with it.
struct option_spec {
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

void set_mode(options& parsed, mode what, const std::string& option) {
  if (parsed.what != mode::header) {
    throw usage_error(option + " cannot be combined with another mode");
  }
  parsed.what = what;
}

using value = const std::string&;

const option_spec option_table[] = {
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

const option_spec* find_option(const std::string& name) {
  for (const option_spec& spec : option_table) {
    if (name == spec.name) return &spec;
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
    const option_spec* spec = find_option(name);
    if (spec == nullptr) throw usage_error("unknown option " + name);
    std::string value;
    if (equals != std::string::npos) {
      if (!spec->takes_value) throw usage_error(name + " takes no value");
      value = arg.substr(equals + 1);
    } else if (spec->takes_value) {
      if (i + 1 >= argc) throw usage_error(name + " needs a value");
      value = argv[++i];
    }
    spec->apply(state, name, value);
    if (parsed.what == mode::help || parsed.what == mode::version) return parsed;
  }
  if (state.head_given && parsed.what != mode::dump) throw usage_error("--head goes with --dump");
  if (state.size_given && parsed.what != mode::preview) {
    throw usage_error("--size goes with --preview");
  }
  if (parsed.files.empty()) throw usage_error("no file given");
  if ((parsed.what == mode::dump || parsed.what == mode::preview) && parsed.files.size() > 1) {
    throw usage_error(std::string(parsed.what == mode::dump ? "--dump" : "--preview") +
                      " reads one file");
  }
  return parsed;
}

}  // namespace zykinfo
