// The start of a ZYK file as the reader finds it: header and channel table, checked.
#ifndef ZYKIO_SRC_ZYK_FILE_HEADER_HPP
#define ZYKIO_SRC_ZYK_FILE_HEADER_HPP

#include <zykio/zyk_layout.hpp>

#include <cstdint>
#include <istream>
#include <string>

namespace zykio {
namespace detail {

/// What the header and the channel table say.
struct zyk_file_header {
  zyk_layout layout;         ///< the channel table, in table order
  std::int32_t version = 0;  ///< the header's format version
  std::int64_t count = 0;    ///< the header's particle count (-1: the file was not closed)
  bool unclosed = false;     ///< count is -1 and the caller allowed it
  std::uint64_t body_offset = 0;
};

/*
   Reads the header and the channel table from `in` (at the start of the file, which is
 `file_size` bytes long) and checks every field, as the top of zyk_ifstream.hpp lists; leaves
 `in` at the first byte of the body. A count of -1 is refused unless `allow_unclosed`.

   Errors: zyk_read_error "<file_name>: <problem>" for the first malformed field, a file too
 short for what its table says, or a read that fails.
*/
zyk_file_header read_file_header(std::istream& in, const std::string& file_name,
                                 std::uint64_t file_size, bool allow_unclosed);

}  // namespace detail
}  // namespace zykio

#endif  // ZYKIO_SRC_ZYK_FILE_HEADER_HPP
