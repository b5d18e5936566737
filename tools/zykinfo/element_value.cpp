#include "element_value.hpp"

#include <zykio/zyk_read_converter.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace zykinfo {
namespace {

using zykio::data_types::enum_t;
using zykio::detail::element_type_t;
using zykio::detail::load_element;

template <class F>
void append_float(std::string& text, F value) {
  if (std::isnan(value)) {
    text += "nan";
    return;
  }
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

template <class I>
void append_integer(std::string& text, I value) {
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

// Calls f with the element loaded as its stored C++ type (half as its float value).
template <class F>
auto visit_element(enum_t type, const char* element, F f) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(element);
  switch (type) {
    case zykio::data_types::int16:
      return f(load_element<element_type_t<zykio::data_types::int16>>(bytes));
    case zykio::data_types::int32:
      return f(load_element<element_type_t<zykio::data_types::int32>>(bytes));
    case zykio::data_types::int64:
      return f(load_element<element_type_t<zykio::data_types::int64>>(bytes));
    case zykio::data_types::float16:
      return f(static_cast<float>(load_element<element_type_t<zykio::data_types::float16>>(bytes)));
    case zykio::data_types::float32:
      return f(load_element<element_type_t<zykio::data_types::float32>>(bytes));
    case zykio::data_types::float64:
      return f(load_element<element_type_t<zykio::data_types::float64>>(bytes));
    case zykio::data_types::uint16:
      return f(load_element<element_type_t<zykio::data_types::uint16>>(bytes));
    case zykio::data_types::uint32:
      return f(load_element<element_type_t<zykio::data_types::uint32>>(bytes));
    case zykio::data_types::uint64:
      return f(load_element<element_type_t<zykio::data_types::uint64>>(bytes));
    case zykio::data_types::int8:
      return f(load_element<element_type_t<zykio::data_types::int8>>(bytes));
    default:
      return f(load_element<element_type_t<zykio::data_types::uint8>>(bytes));
  }
}

}  // namespace

double element_as_double(enum_t type, const char* element) {
  return visit_element(type, element, [](auto value) { return static_cast<double>(value); });
}

void append_element_text(std::string& text, enum_t type, const char* element) {
  visit_element(type, element, [&text](auto value) {
    if constexpr (std::is_floating_point_v<decltype(value)>) {
      append_float(text, value);
    } else {
      append_integer(text, value);
    }
  });
}

}  // namespace zykinfo
