#include "ply_values.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

namespace zykconvert {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The digits from `at`: how many.
std::size_t digits_at(const std::string& text, std::size_t at) {
  std::size_t n = 0;
  while (at + n < text.size() && is_digit(text[at + n])) ++n;
  return n;
}

bool same_letters(const std::string& text, std::size_t at, const char* word) {
  for (; *word != '\0'; ++word, ++at) {
    if (at >= text.size() || (text[at] | 0x20) != *word) return false;
  }
  return true;
}

// An integer as PLY writes it: decimal digits with an optional sign.
template <class T>
bool parse_integer(const std::string& text, unsigned char* out) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t first = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (first == text.size() || digits_at(text, first) != text.size() - first) return false;
  std::uint64_t magnitude = 0;
  const auto result = std::from_chars(text.data() + first, text.data() + text.size(), magnitude);
  if (result.ec != std::errc()) return false;
  T value;
  if (negative) {
    // Integer types of PLY are at most 32 bits: their lowest value is exact in int64.
    const auto lowest = static_cast<std::int64_t>(std::numeric_limits<T>::min());
    if (magnitude > static_cast<std::uint64_t>(-lowest)) return false;
    value = static_cast<T>(static_cast<std::int64_t>(0) - static_cast<std::int64_t>(magnitude));
  } else {
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
    value = static_cast<T>(magnitude);
  }
  std::memcpy(out, &value, sizeof value);
  return true;
}

// A float in C decimal notation: [sign] digits [. digits] [e [sign] digits] (digits on at
// least one side of the point), or [sign] inf, infinity, nan or nan(chars), in any case.
// Hexadecimal floats, which strtod also takes, are not PLY values.
bool is_decimal_float(const std::string& text) {
  std::size_t at = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (same_letters(text, at, "infinity")) return at + 8 == text.size();
  if (same_letters(text, at, "inf")) return at + 3 == text.size();
  if (same_letters(text, at, "nan")) {
    at += 3;
    if (at == text.size()) return true;
    if (text[at] != '(' || text.back() != ')') return false;
    for (std::size_t k = at + 1; k + 1 < text.size(); ++k) {
      const auto c = static_cast<unsigned char>(text[k]);
      if (std::isalnum(c) == 0 && c != '_') return false;
    }
    return true;
  }
  const std::size_t whole = digits_at(text, at);
  at += whole;
  std::size_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    fraction = digits_at(text, at + 1);
    at += 1 + fraction;
  }
  if (whole + fraction == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    const std::size_t exponent = digits_at(text, at);
    if (exponent == 0) return false;
    at += exponent;
  }
  return at == text.size();
}

// The bits of a float type, and its NaNs: all exponent bits set, a mantissa not 0; the
// default quiet NaN has the mantissa's top bit alone.
template <class T>
struct float_bits {
  using bits = std::conditional_t<std::is_same_v<T, float>, std::uint32_t, std::uint64_t>;
  static constexpr int mantissa_bits = std::numeric_limits<T>::digits - 1;
  static constexpr bits mantissa = (bits{1} << mantissa_bits) - 1;
  static constexpr bits sign = bits{1} << (sizeof(bits) * 8 - 1);
  static constexpr bits exponent = ~(sign | mantissa);
  static constexpr bits quiet = bits{1} << (mantissa_bits - 1);
};

// "[sign]nan" and "[sign]nan(0xH)" (H the mantissa bits, not 0) as the NaN they stand for,
// bit for bit (strtod gives no signalling NaN, nor a sign everywhere); false for other text.
template <class T>
bool parse_nan(const std::string& text, unsigned char* out) {
  using traits = float_bits<T>;
  const bool negative = !text.empty() && text[0] == '-';
  std::size_t at = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (!same_letters(text, at, "nan")) return false;
  at += 3;
  typename traits::bits mantissa = traits::quiet;
  if (at != text.size()) {
    if (!same_letters(text, at, "(0x") || text.back() != ')') return false;
    const char* first = text.data() + at + 3;
    const char* last = text.data() + text.size() - 1;
    const auto result = std::from_chars(first, last, mantissa, 16);
    if (first == last || result.ec != std::errc() || result.ptr != last || mantissa == 0 ||
        mantissa > traits::mantissa)
      return false;
  }
  const typename traits::bits bits = (negative ? traits::sign : 0) | traits::exponent | mantissa;
  std::memcpy(out, &bits, sizeof bits);
  return true;
}

template <class T>
bool parse_floating(const std::string& text, unsigned char* out) {
  if (!is_decimal_float(text)) return false;
  if (parse_nan<T>(text, out)) return true;
  // strtod and strtof (the program keeps the "C" locale): they take "inf", subnormal values,
  // which from_chars may report as out of range, and the other "nan(...)".
  const char* first = text.c_str();
  char* last = nullptr;
  const T value = std::is_same_v<T, float> ? std::strtof(first, &last) : std::strtod(first, &last);
  if (last != first + text.size()) return false;
  if (std::isinf(value) && text.find_first_of("iI") == std::string::npos) return false;
  std::memcpy(out, &value, sizeof value);
  return true;
}

template <class T>
char* format_integer(const unsigned char* bytes, char* out) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return std::to_chars(out, out + max_value_text, value).ptr;
}

// The shortest form that reads back (std::to_chars without a precision); a NaN as
// parse_nan reads it.
template <class T>
char* format_floating(const unsigned char* bytes, char* out) {
  using traits = float_bits<T>;
  T value;
  std::memcpy(&value, bytes, sizeof value);
  if (!std::isnan(value)) return std::to_chars(out, out + max_value_text, value).ptr;
  typename traits::bits bits;
  std::memcpy(&bits, bytes, sizeof bits);
  if ((bits & traits::sign) != 0) *out++ = '-';
  std::memcpy(out, "nan", 3);
  out += 3;
  const typename traits::bits mantissa = bits & traits::mantissa;
  if (mantissa == traits::quiet) return out;
  std::memcpy(out, "(0x", 3);
  out = std::to_chars(out + 3, out + max_value_text - 8, mantissa, 16).ptr;
  *out++ = ')';
  return out;
}

}  // namespace

char* format_ply_value(ply_type type, const unsigned char* bytes, char* out) {
  switch (type) {
    case ply_type::int8:
      return format_integer<std::int8_t>(bytes, out);
    case ply_type::uint8:
      return format_integer<std::uint8_t>(bytes, out);
    case ply_type::int16:
      return format_integer<std::int16_t>(bytes, out);
    case ply_type::uint16:
      return format_integer<std::uint16_t>(bytes, out);
    case ply_type::int32:
      return format_integer<std::int32_t>(bytes, out);
    case ply_type::uint32:
      return format_integer<std::uint32_t>(bytes, out);
    case ply_type::float32:
      return format_floating<float>(bytes, out);
    case ply_type::float64:
      return format_floating<double>(bytes, out);
  }
  return out;
}

double ply_value_as_double(ply_type type, const unsigned char* bytes) {
  auto load = [bytes](auto value) {
    std::memcpy(&value, bytes, sizeof value);
    return static_cast<double>(value);
  };
  switch (type) {
    case ply_type::int8:
      return load(std::int8_t{});
    case ply_type::uint8:
      return load(std::uint8_t{});
    case ply_type::int16:
      return load(std::int16_t{});
    case ply_type::uint16:
      return load(std::uint16_t{});
    case ply_type::int32:
      return load(std::int32_t{});
    case ply_type::uint32:
      return load(std::uint32_t{});
    case ply_type::float32:
      return load(float{});
    case ply_type::float64:
      return load(double{});
  }
  return 0;
}

bool parse_ply_value(ply_type type, const std::string& text, unsigned char* out) {
  switch (type) {
    case ply_type::int8:
      return parse_integer<std::int8_t>(text, out);
    case ply_type::uint8:
      return parse_integer<std::uint8_t>(text, out);
    case ply_type::int16:
      return parse_integer<std::int16_t>(text, out);
    case ply_type::uint16:
      return parse_integer<std::uint16_t>(text, out);
    case ply_type::int32:
      return parse_integer<std::int32_t>(text, out);
    case ply_type::uint32:
      return parse_integer<std::uint32_t>(text, out);
    case ply_type::float32:
      return parse_floating<float>(text, out);
    case ply_type::float64:
      return parse_floating<double>(text, out);
  }
  return false;
}

}  // namespace zykconvert
