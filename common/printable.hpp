// Names and paths in messages: the one escaping rule of the host, the tools and zykio.
// Header-only, so that zykio (installed on its own) can use it from its sources.
#ifndef ZYKCOMMON_PRINTABLE_HPP
#define ZYKCOMMON_PRINTABLE_HPP

#include <cstddef>
#include <string>
#include <string_view>

namespace zykcommon {
namespace detail {

inline void append_hex(std::string& out, unsigned char byte) {
  constexpr char hex_digits[] = "0123456789ABCDEF";
  out += hex_digits[byte >> 4];
  out += hex_digits[byte & 0xF];
}

/// The length of the well-formed UTF-8 sequence of two or more bytes at `i`, or 0: the lead
/// byte's allowed second byte rules out overlong forms, surrogates and code points past
/// U+10FFFF.
inline std::size_t utf8_length(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = at(i);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  if (at(i + 1) < low || at(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  }
  return length;
}

}  // namespace detail

/// `text` as a message shows it, so that a name or path from a file or a command line can
/// neither split a line nor send commands to a terminal (docs/file-format.md, "Names in
/// messages"):
///   "\n" "\r" "\t" as backslash and letter;
///   the other C0 controls and DEL as "\xHH" (two upper-case hex digits): "\x1B", "\x7F";
///   every byte that is not part of well-formed UTF-8 as "\xHH": "\x80", "\xC3";
///   the C1 controls U+0080..U+009F as "\u0080".."\u009F".
/// Every other character is kept, so UTF-8 names read as they were typed; a backslash is
/// kept too (the result is for people to read, not to be parsed back).
inline std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte < 0x80 ? 1 : detail::utf8_length(text, i);
    if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F || length == 0) {
      out += "\\x";
      detail::append_hex(out, byte);
    } else if (byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080..U+009F: C2 followed by the code point's low byte.
      out += "\\u00";
      detail::append_hex(out, static_cast<unsigned char>(text[i + 1]));
    } else {
      out.append(text, i, length);
    }
    i += length == 0 ? 1 : length;
  }
  return out;
}

}  // namespace zykcommon

#endif  // ZYKCOMMON_PRINTABLE_HPP
