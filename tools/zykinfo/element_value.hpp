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

/// Appends `value`, which a channel of `type` can store exactly (a minimum, a maximum), as
/// append_element_text prints that element.
void append_value_text(std::string& text, zykio::data_types::enum_t type, long double value);

/// Appends a value computed from elements of `type` (a mean) in the channel's precision: as a
/// float for float16 and float32 channels, as a double otherwise, in the shortest form that
/// reads back.
void append_computed_text(std::string& text, zykio::data_types::enum_t type, long double value);

}  // namespace zykinfo

#endif  // ZYKINFO_ELEMENT_VALUE_HPP
