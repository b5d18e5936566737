/*
 * Parses frame numbers and frame ranges. parse_frame_range cuts the text at its first two colons
 * and leaves each part to parse_frame_number, whose digit check also turns away empty parts and a
 * third colon.
 */
#include "frame_range.h"

#include <climits>
#include <cstddef>

namespace zykhost {

std::optional<int> parse_frame_number(const std::string& text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t digits = negative ? 1 : 0;
  // The size test catches "" and "-", and the search catches "+5" or "1-2".
  if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos) {
    return std::nullopt;
  }
  // Accumulated as a negative number, whose range holds INT_MIN.
  long long value = 0;
  for (std::size_t i = digits; i < text.size(); ++i) {
    value = value * 10 - (text[i] - '0');
    // Testing after each digit keeps value far from overflowing long long, however long the text.
    if (value < INT_MIN) return std::nullopt;
  }
  if (!negative) value = -value;
  // Catches 2147483648, which passes the INT_MIN test while negative.
  if (value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<frame_range> parse_frame_range(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const std::size_t second = text.find(':', colon + 1);
  const std::optional<int> first = parse_frame_number(text.substr(0, colon));
  // In "1:10:2" the length is 4 - 1 - 1 = 2. Without a second colon it is huge, and substr stops
  // at the end of the text.
  const std::optional<int> last = parse_frame_number(text.substr(colon + 1, second - colon - 1));
  const std::optional<int> step = second == std::string::npos
                                      ? std::optional<int>(1)
                                      : parse_frame_number(text.substr(second + 1));
  if (!first || !last || !step || *first > *last || *step < 1) return std::nullopt;
  return frame_range{*first, *last, *step};
}

}  // namespace zykhost
