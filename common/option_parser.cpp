/*
 * Turns argv into operands in one pass from left to right, looking each option up in the caller's
 * table and running its action on the spot. Actions therefore take effect in command-line order,
 * and those before a bad argument have already run when usage_error is thrown.
 */
#include "option_parser.hpp"

#include <charconv>

#include "printable.hpp"

namespace zykcommon {
namespace {

const option_rule* find_rule(const std::vector<option_rule>& rules, const std::string& name) {
  for (const option_rule& rule : rules) {
    if (name == rule.name) return &rule;
  }
  return nullptr;
}

bool is_operand(const std::string& arg) {
  return arg.empty() || arg[0] != '-' || arg == "-";
}

}  // namespace

std::vector<std::string> parse_arguments(int argc, const char* const argv[],
                                         const std::vector<option_rule>& rules,
                                         const parse_settings& settings) {
  std::vector<std::string> operands;
  bool only_operands = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (only_operands || is_operand(arg)) {
      operands.push_back(arg);
      only_operands = only_operands || settings.options_before_operands;
      continue;
    }
    if (arg == "--") {
      only_operands = true;
      continue;
    }
    // Only long options carry their value after "=": "-h=x" is the unknown option "-h=x".
    const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    // Without "=", equals is npos and the whole argument is the name; "--size==x" splits at the
    // first "=" into "--size" and "=x".
    const std::string name = arg.substr(0, equals);
    const option_rule* rule = find_rule(rules, name);
    if (rule == nullptr) throw usage_error("unknown option " + name);
    std::string value;
    if (equals != std::string::npos) {
      if (!rule->takes_value) throw usage_error(name + " takes no value");
      value = arg.substr(equals + 1);
    } else if (rule->takes_value) {
      if (i + 1 >= argc) throw usage_error(name + " " + settings.missing_value);
      // Advancing i consumes the value, so it is not read as an option even when it is "--" or
      // "--quiet".
      value = argv[++i];
    }
    rule->apply(name, value);
    if (rule->ends_parsing) break;
  }
  return operands;
}

bool read_whole_number(std::string_view text, std::uint64_t& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  std::uint64_t read = 0;
  const auto result = std::from_chars(begin, end, read);
  // from_chars accepts a numeric prefix, so ptr must also reach the end: "1e3" stops after the 1
  // and is refused, leaving value untouched.
  if (end == begin || result.ec != std::errc() || result.ptr != end) return false;
  value = read;
  return true;
}

void print_usage_error(std::ostream& err, const std::string& tool, const std::string& message) {
  err << tool << ": " << printable(message) << '\n' << "Try '" << tool << " --help'.\n";
}

}  // namespace zykcommon
