// Command lines of the tools and zykhost: one table of options, read the same way by each.
#ifndef ZYKCOMMON_OPTION_PARSER_HPP
#define ZYKCOMMON_OPTION_PARSER_HPP

#include <cstdint>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zykcommon {

/// A command line that a program cannot run; what() says why.
class usage_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// One option: its name ("--head", "-h"), whether it takes a value, and what it does with
/// it. `apply` gets the name as written and the value ("" for an option without one) and
/// throws usage_error for a value it refuses. An option that `ends_parsing` (--help,
/// --version) makes parse_arguments return at once, with the operands seen so far.
struct option_rule {
  const char* name;
  bool takes_value;
  std::function<void(const std::string& name, const std::string& value)> apply;
  bool ends_parsing = false;
};

/// How a program reads its command line beyond the option table.
struct parse_settings {
  /// The first operand ends the options: it and every argument after it are operands, even
  /// those that start with "-" (zykhost's command and the command's own arguments).
  bool options_before_operands = false;
  /// The end of the message for an option given without its value: "<name> needs a value".
  std::string missing_value = "needs a value";
};

/// Reads argv[1..argc-1] by `rules` and returns the operands (the arguments that are not
/// options, in order). An option's value is the next argument or follows "=" in the same
/// one ("--head 10", "--head=10"); "--" makes every later argument an operand, and "-" is
/// one. Options and operands may mix unless `settings` say otherwise. Throws usage_error
/// for an unknown option, a value missing or one given to an option that takes none, and
/// whatever the rules throw.
std::vector<std::string> parse_arguments(int argc, const char* const argv[],
                                         const std::vector<option_rule>& rules,
                                         const parse_settings& settings = {});

/// True when `text` is a whole number in decimal digits alone (no sign, no blanks) that fits
/// in 64 bits; it is stored in `value` then.
bool read_whole_number(std::string_view text, std::uint64_t& value);

/// Prints a usage error the one way every program does:
///   <tool>: <message, escaped>
///   Try '<tool> --help'.
void print_usage_error(std::ostream& err, const std::string& tool, const std::string& message);

}  // namespace zykcommon

#endif  // ZYKCOMMON_OPTION_PARSER_HPP
