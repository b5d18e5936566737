// Pieces of the reader's messages, shared by the header checks, the body and the bindings.
#ifndef ZYKIO_SRC_READ_MESSAGES_HPP
#define ZYKIO_SRC_READ_MESSAGES_HPP

#include <cstring>
#include <string>

#include "common/printable.hpp"

namespace zykio {
namespace detail {

/// The name in double quotes, escaped by the rule of every message (common/printable.hpp),
/// so that a damaged name still gives a one-line message.
inline std::string quoted(const std::string& name) {
  return "\"" + zykcommon::printable(name) + "\"";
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
