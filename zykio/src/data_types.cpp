/*
 * Turns text such as "abc [12]" into a type code and an arity, and checks type codes for channels.
 * parse_data_type walks the text once with a single index; malformed text throws, but a
 * well-formed text with an unknown name gives type_count. Callers therefore have to check the
 * code, as require_valid_type does by throwing.
 */
#include <zykio/data_types.hpp>

#include <stdexcept>
#include <string>

namespace zykio {
namespace {

constexpr std::size_t largest_arity = 2147483647;  // the file stores arities as 32-bit values

// Plain comparisons keep the result independent of the locale and defined for negative char
// values.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::runtime_error invalid_data_type_string(const std::string& text) {
  return std::runtime_error("Invalid data type string: \"" + text + "\"");
}

data_types::enum_t type_named(const std::string& name) {
  for (const detail::type_description& row : detail::type_table) {
    if (name == row.name) return row.code;
  }
  return data_types::type_count;
}

}  // namespace

namespace data_types {

std::pair<enum_t, std::size_t> parse_data_type(const std::string& text) {
  const std::size_t end = text.size();
  std::size_t at = 0;
  while (at < end && is_blank(text[at])) ++at;

  const std::size_t name_start = at;
  while (at < end && !is_blank(text[at]) && text[at] != '[') ++at;
  const std::size_t name_end = at;
  // Text that stops after the name has no bracket.
  if (at == end) throw invalid_data_type_string(text);

  while (at < end && is_blank(text[at])) ++at;
  if (at == end || text[at] != '[') throw invalid_data_type_string(text);
  ++at;

  std::size_t arity = 0;
  while (at < end && is_digit(text[at])) {
    arity = arity * 10 + static_cast<std::size_t>(text[at] - '0');
    // Checked after each digit, so a long digit run is cut off early: 2147483648 fails at its
    // tenth digit.
    if (arity > largest_arity) throw invalid_data_type_string(text);
    ++at;
  }
  if (at == end || text[at] != ']') throw invalid_data_type_string(text);

  // For "abc [12]" the name spans 0 to 3 and the arity grows from 1 to 12.
  return {type_named(text.substr(name_start, name_end - name_start)), arity};
}

}  // namespace data_types

namespace detail {

void require_valid_type(data_types::enum_t type, const std::string& channel) {
  if (data_types::is_valid(type)) return;
  throw std::invalid_argument("Invalid data type code " +
                              std::to_string(static_cast<std::int32_t>(type)) + " for channel \"" +
                              channel + "\"");
}

}  // namespace detail
}  // namespace zykio
