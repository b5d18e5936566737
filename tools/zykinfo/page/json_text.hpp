// zykinfo: JSON values for the page's metadata, safe to place inside an HTML <script>.
#ifndef ZYKINFO_JSON_TEXT_HPP
#define ZYKINFO_JSON_TEXT_HPP

#include <string>
#include <string_view>

namespace zykinfo {

/// Appends `text` as a JSON string in double quotes. '"' and '\' are escaped, control
/// characters and '<', '>', '&' become \u00XX (so that no "</script>" can appear), and bytes
/// that are not UTF-8 become U+FFFD, so that any file or channel name gives valid JSON.
void append_json_string(std::string& json, std::string_view text);

/// Appends `value` in the shortest form that reads back to the same double; JSON has no NaN
/// or infinity, so those are appended as null.
void append_json_number(std::string& json, double value);

}  // namespace zykinfo

#endif  // ZYKINFO_JSON_TEXT_HPP
