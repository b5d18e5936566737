#include "ply_values.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

namespace zykconvert {

namespace {

template <class T>
bool parse_integer(const std::string& text, unsigned char* out) {
  using wide = std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>;
  wide value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto result = std::from_chars(first, last, value);
  if (first == last || result.ec != std::errc() || result.ptr != last) return false;
  if (value < static_cast<wide>(std::numeric_limits<T>::min()) ||
      value > static_cast<wide>(std::numeric_limits<T>::max())) {
    return false;
  }
  const T narrow = static_cast<T>(value);
  std::memcpy(out, &narrow, sizeof narrow);
  return true;
}

template <class T>
bool parse_floating(const std::string& text, unsigned char* out) {
  // strtod and strtof (the program keeps the "C" locale): they take "nan", "inf" and
  // subnormal values, which from_chars may report as out of range.
  const char* first = text.c_str();
  char* last = nullptr;
  const T value = std::is_same_v<T, float> ? std::strtof(first, &last) : std::strtod(first, &last);
  if (text.empty() || last != first + text.size()) return false;
  if (std::isinf(value) && text.find_first_of("iI") == std::string::npos) return false;
  std::memcpy(out, &value, sizeof value);
  return true;
}

}  // namespace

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
