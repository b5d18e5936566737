/*
 * Copies the system's message out of a buffer Windows allocates, then trims the copy.
 */
#include "windows_error_text.hpp"

#include <windows.h>

namespace zykcommon {

std::string windows_error_text(unsigned long code) {
  char* text = nullptr;
  // With ALLOCATE_BUFFER the call stores a buffer's address in text, hence the cast.
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string why = n ? std::string(text, n) : "error " + std::to_string(code);
  // Must follow the copy into why, which reads this buffer.
  LocalFree(text);
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == '.')) {
    why.pop_back();
  }
  return why;
}

}  // namespace zykcommon
