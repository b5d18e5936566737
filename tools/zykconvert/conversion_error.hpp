// zykconvert: the error of a file that cannot be converted, and how messages name a channel.
#ifndef ZYKCONVERT_CONVERSION_ERROR_HPP
#define ZYKCONVERT_CONVERSION_ERROR_HPP

#include <stdexcept>
#include <string>

#include "common/printable.hpp"

namespace zykconvert {

/// A file that cannot be converted: what() is "<file>: <problem>", one line.
class conversion_error : public std::runtime_error {
 public:
  conversion_error(const std::string& file, const std::string& problem)
      : std::runtime_error(file + ": " + problem) {}
};

/// "channel \"<name>\"", for messages; the name's control characters escaped.
inline std::string quoted_channel(const std::string& name) {
  return "channel \"" + zykcommon::printable(name) + "\"";
}

}  // namespace zykconvert

#endif  // ZYKCONVERT_CONVERSION_ERROR_HPP
