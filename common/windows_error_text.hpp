// The system's text for a Windows error code, as the host and the tools print it.
#ifndef ZYKCOMMON_WINDOWS_ERROR_TEXT_HPP
#define ZYKCOMMON_WINDOWS_ERROR_TEXT_HPP

#include <string>

namespace zykcommon {

/// FormatMessage's text for `code` (a DWORD), without its line end and full stop; "error N"
/// when the system has none. Built on Windows only.
std::string windows_error_text(unsigned long code);

}  // namespace zykcommon

#endif  // ZYKCOMMON_WINDOWS_ERROR_TEXT_HPP
