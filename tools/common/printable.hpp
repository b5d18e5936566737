// Tools' messages and reports: names and paths shown with their control characters escaped.
#ifndef ZYKTOOLS_PRINTABLE_HPP
#define ZYKTOOLS_PRINTABLE_HPP

#include <string>
#include <string_view>

namespace zyktools {

/// `text` with every control character written out, so that a name or path from a file or a
/// command line cannot split a line or send commands to a terminal:
///   "\n" "\r" "\t" as themselves in C notation (backslash and letter);
///   the other C0 controls and DEL as "\xHH" (two upper-case hex digits): "\x1B", "\x7F";
///   the C1 controls U+0080..U+009F, written in UTF-8, as "\u0080".."\u009F".
/// Every other byte is kept as it is, so UTF-8 names read as they were typed; a backslash is
/// kept too (the result is for people to read, not to be parsed back).
std::string printable(std::string_view text);

}  // namespace zyktools

#endif  // ZYKTOOLS_PRINTABLE_HPP
