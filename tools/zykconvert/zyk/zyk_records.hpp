// zykconvert: ZYK files as a record source and a record sink.
#ifndef ZYKCONVERT_ZYK_RECORDS_HPP
#define ZYKCONVERT_ZYK_RECORDS_HPP

#include <memory>
#include <string>

#include "tools/zykconvert/record_stream.hpp"

namespace zykconvert {

/// Reads the records of the ZYK file at `path` as they are stored. Throws
/// zykio::zyk_read_error for a file that cannot be read.
std::unique_ptr<record_source> open_zyk_reader(const std::string& path);

/// Writes records of `table` to a ZYK file at `path`, with the same channel table;
/// `threads` compressors (0: every core), fast compression when `fast`. Errors are the file
/// stream's, naming `path`.
std::unique_ptr<record_sink> make_zyk_writer(const std::string& path, const channel_table& table,
                                             unsigned threads, bool fast = false);

}  // namespace zykconvert

#endif  // ZYKCONVERT_ZYK_RECORDS_HPP
