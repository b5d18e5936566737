// Pieces of the reader's messages, shared by the header checks, the body and the bindings.
#ifndef ZYKIO_SRC_READ_MESSAGES_HPP
#define ZYKIO_SRC_READ_MESSAGES_HPP

#include <cstring>
#include <string>

namespace zykio {
namespace detail {

/// The name in double quotes, with bytes outside printable ASCII written as \xNN, so that a
/// damaged name still gives a one-line message.
inline std::string quoted(const std::string& name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string text = "\"";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      text += "\\x";
      text += hex[byte >> 4];
      text += hex[byte & 0x0F];
    }
  }
  return text + "\"";
}

inline std::string channel_label(const std::string& name) {
  return "channel " + quoted(name);
}

/// "read error", with the system's reason when there is one.
inline std::string read_error_text(int error) {
  if (error == 0) return "read error";
  return std::string("read error (") + std::strerror(error) + ")";
}

}  // namespace detail
}  // namespace zykio

#endif  // ZYKIO_SRC_READ_MESSAGES_HPP
