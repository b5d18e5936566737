// zykinfo --html: the viewer page, compiled in from viewer_page.html.
//
// The page holds two markers that the writer replaces: @ZYK_META@ (a JSON object inside a
// <script type="application/json">) and @ZYK_DATA@ (the particles, base64, inside a
// <script type="application/octet-stream">). What both hold is described in html_page.hpp.
#ifndef ZYKINFO_VIEWER_PAGE_HPP
#define ZYKINFO_VIEWER_PAGE_HPP

#include <string_view>

namespace zykinfo {

/// The text of viewer_page.html.
std::string_view viewer_page();

}  // namespace zykinfo

#endif  // ZYKINFO_VIEWER_PAGE_HPP
