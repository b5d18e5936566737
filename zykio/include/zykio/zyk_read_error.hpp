// zykio/zyk_read_error.hpp: the one exception a reader throws for a bad or unreadable file.
//
// what() is one line that starts with the file name, then says what is wrong:
//   "out.zyk: not a ZYK file (bad magic number)"
//   "out.zyk: truncated channel table (3 of 5 entries)"
//   "out.zyk: body holds 101 records, header says 102"
#ifndef ZYKIO_ZYK_READ_ERROR_HPP
#define ZYKIO_ZYK_READ_ERROR_HPP

#include <stdexcept>
#include <string>

namespace zykio {

/// A ZYK file that cannot be read: it cannot be opened, it is malformed, or reading it failed.
class zyk_read_error : public std::runtime_error {
 public:
  /// The message becomes "<file_name>: <problem>".
  zyk_read_error(const std::string& file_name, const std::string& problem)
      : std::runtime_error(file_name + ": " + problem) {}
};

}  // namespace zykio

#endif  // ZYKIO_ZYK_READ_ERROR_HPP
