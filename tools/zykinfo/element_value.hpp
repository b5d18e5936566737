// zykinfo: one stored element of any channel type as exact text.
#ifndef ZYKINFO_ELEMENT_VALUE_HPP
#define ZYKINFO_ELEMENT_VALUE_HPP

#include <zykio/data_types.hpp>

#include <string>

namespace zykinfo {

/// Appends the element's exact text: integers in decimal, floats in the shortest form that
/// reads back to the same value of their type (a float16 as its exact float value, printed
/// as a float), "nan", "inf" and "-inf" for the special values.
void append_element_text(std::string& text, zykio::data_types::enum_t type, const char* element);

}  // namespace zykinfo

#endif  // ZYKINFO_ELEMENT_VALUE_HPP
