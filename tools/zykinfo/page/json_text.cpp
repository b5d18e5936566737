/*
 * Builds JSON text by appending to a string the caller owns, so a document grows piece by piece
 * without temporaries. Strings are walked byte by byte, with a UTF-8 check deciding whether a
 * multi-byte run is copied whole or replaced. Numbers go through a small stack buffer. Neither
 * appender adds commas or keys.
 */
#include "json_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace zykinfo {
namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one (overlong forms,
// surrogates and values past U+10FFFF included).
std::size_t utf8_length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  std::uint32_t code = 0;
  // Leads 0xc0 and 0xc1 could only begin overlong forms, so two-byte sequences need no range check
  // further down.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return 0;
    // Each continuation byte adds six bits: e2 82 ac gives 0x2, then 0x82, then 0x20ac.
    code = (code << 6) | (byte(i + k) & 0x3f);
  }
  if (length == 3 && (code < 0x800 || (code >= 0xd800 && code <= 0xdfff))) return 0;
  if (length == 4 && (code < 0x10000 || code > 0x10ffff)) return 0;
  return length;
}

}  // namespace

void append_json_string(std::string& json, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  json += '"';
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7f) {
      json += "\\u00";
      json += hex[c >> 4];
      json += hex[c & 15];
      ++i;
    } else if (c < 0x80) {
      json += static_cast<char>(c);
      ++i;
    } else if (const std::size_t length = utf8_length(text, i)) {
      json.append(text.substr(i, length));
      i += length;
    } else {
      // Only one byte is skipped, so a valid character right after a broken lead byte is still
      // kept.
      json += "\\ufffd";
      ++i;
    }
  }
  json += '"';
}

void append_json_number(std::string& json, double value) {
  if (!std::isfinite(value)) {
    json += "null";
    return;
  }
  char digits[64];
  // The shortest form of a double takes far fewer than 64 characters, so the error code needs no
  // test; no terminator is written, hence the end pointer.
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  json.append(digits, result.ptr);
}

}  // namespace zykinfo
