/*
 * Formats channel elements as text by letting visit_element pick the C++ type for a run-time type
 * code, then choosing the float or integer formatter at compile time.
 */
#include "element_value.hpp"

#include <zykio/zyk_element.hpp>

#include <charconv>
#include <cmath>
#include <type_traits>

namespace zykinfo {
namespace {

template <class F>
void append_float(std::string& text, F value) {
  // Handled apart because to_chars may add a sign or a payload to a NaN.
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

template <class T>
void append_number(std::string& text, T value) {
  if constexpr (std::is_floating_point_v<T>) {
    append_float(text, value);
  } else {
    append_integer(text, value);
  }
}

// Calls f with a value of the C++ type that elements of `type` are read as.
template <class F>
void visit_element_type(zykio::data_types::enum_t type, F f) {
  // The zeros only give visit_element something to decode; callers use the type of the value and
  // ignore the value itself.
  const unsigned char zero[8] = {};
  zykio::visit_element(type, zero, f);
}

}  // namespace

void append_element_text(std::string& text, zykio::data_types::enum_t type, const char* element) {
  zykio::visit_element(type, element, [&text](auto value) { append_number(text, value); });
}

void append_value_text(std::string& text, zykio::data_types::enum_t type, long double value) {
  // Casting back to the stored type keeps the text short: a float32 0.1 prints as 0.1, not with
  // the further digits of its long double value.
  visit_element_type(
      type, [&](auto sample) { append_number(text, static_cast<decltype(sample)>(value)); });
}

void append_computed_text(std::string& text, zykio::data_types::enum_t type, long double value) {
  visit_element_type(type, [&](auto sample) {
    using stored = decltype(sample);
    if constexpr (std::is_floating_point_v<stored>) {
      append_float(text, static_cast<stored>(value));
    } else {
      // An integer channel's mean can have a fraction: for 1 and 2 it prints 1.5, where a cast to
      // the stored type would give 1.
      append_float(text, static_cast<double>(value));
    }
  });
}

}  // namespace zykinfo
