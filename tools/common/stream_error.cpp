/*
 * Turns the calling thread's errno into text for a failed stream's message.
 */
#include "stream_error.hpp"

#include <cerrno>
#include <cstring>

namespace zyktools {

std::string stream_error_reason() {
  return errno != 0 ? std::strerror(errno) : "the stream failed";
}

}  // namespace zyktools
