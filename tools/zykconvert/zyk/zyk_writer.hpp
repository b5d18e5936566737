// zykconvert: a ZYK file as a record sink, written by zykio's file stream.
#ifndef ZYKCONVERT_ZYK_WRITER_HPP
#define ZYKCONVERT_ZYK_WRITER_HPP

#include <memory>
#include <string>

#include "tools/zykconvert/record_stream.hpp"

namespace zykconvert {

/// Writes records of `table` to a ZYK file at `path`, with the same channel table;
/// `threads` compressors (0: every core), fast compression when `fast`. Errors are the file
/// stream's, naming `path`.
std::unique_ptr<record_sink> make_zyk_writer(const std::string& path, const channel_table& table,
                                             unsigned threads, bool fast = false);

}  // namespace zykconvert

#endif  // ZYKCONVERT_ZYK_WRITER_HPP
