// zykconvert: a ZYK file as a record source. The records of a conversion are packed as a ZYK
// body stores them (channel_table.hpp), so they are read as they are stored.
#ifndef ZYKCONVERT_ZYK_READER_HPP
#define ZYKCONVERT_ZYK_READER_HPP

#include <memory>
#include <string>

#include "tools/zykconvert/record_stream.hpp"

namespace zykconvert {

/// Reads the records of the ZYK file at `path` as they are stored. Throws
/// zykio::zyk_read_error for a file that cannot be read.
std::unique_ptr<record_source> open_zyk_reader(const std::string& path);

}  // namespace zykconvert

#endif  // ZYKCONVERT_ZYK_READER_HPP
