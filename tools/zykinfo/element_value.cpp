#include "element_value.hpp"

#include <zykio/zyk_element.hpp>

#include <charconv>
#include <cmath>
#include <type_traits>

namespace zykinfo {
namespace {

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

}  // namespace

void append_element_text(std::string& text, zykio::data_types::enum_t type, const char* element) {
  zykio::visit_element(type, element, [&text](auto value) {
    if constexpr (std::is_floating_point_v<decltype(value)>) {
      append_float(text, value);
    } else {
      append_integer(text, value);
    }
  });
}

}  // namespace zykinfo
