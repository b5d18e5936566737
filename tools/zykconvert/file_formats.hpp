// zykconvert: the file formats a conversion reads and writes, chosen by a path's extension.
//
// Every format lives in its own folder (ply/, vdb/, zyk/) and is known to the conversion
// only through this table: how to open a reader of a file and how to make a writer of one,
// both through the record_source and record_sink interface. A new format is its folder and
// one row in file_formats.cpp.
#ifndef ZYKCONVERT_FILE_FORMATS_HPP
#define ZYKCONVERT_FILE_FORMATS_HPP

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "record_stream.hpp"

namespace zykconvert {

/// What readers and writers may be asked for.
struct format_options {
  unsigned threads = 0;                          ///< 0: every core
  double voxel_size = 0;                         ///< VDB output: 0 chooses one
  bool fast = false;                             ///< ZYK output: fast compression
  bool narrow_positions = false;                 ///< VDB output: float64 positions to float32
  bool ascii_ply = false;                        ///< PLY output: "format ascii 1.0"
  std::function<void(const std::string&)> warn;  ///< receives warning lines
};

/// Where a writer writes: `path`, a file that `name` stands for in messages (the output's
/// own name while `path` is the file beside it that replaces it when complete).
struct output_file {
  std::string path;
  std::string name;
};

/// One format.
struct file_format {
  const char* extension;  ///< lower case, without the dot: "zyk"
  /// Opens the file at `path` and reads its header. Throws conversion_error (or the format
  /// library's error naming the file) for a file it cannot read.
  std::unique_ptr<record_source> (*open_reader)(const std::string& path,
                                                const format_options& options);
  /// Makes a writer of `count` records of `table`. Throws conversion_error naming the file
  /// and the channel when the format cannot hold the table.
  std::unique_ptr<record_sink> (*make_writer)(const output_file& file, const channel_table& table,
                                              std::uint64_t count, const format_options& options);
  /// What the progress line shows while the writer finishes, or nullptr for nothing.
  const char* finishing_note;
};

/// The format named by a path's extension (any case), or nullptr.
const file_format* format_of(const std::string& path);

/// Why this build cannot read or write the format a path's extension names ("this build
/// has no OpenVDB support"), or "" when it can or the extension names no format.
std::string left_out_reason(const std::string& path);

/// The format of that extension (lower case, without the dot), or nullptr.
const file_format* format_named(const std::string& extension);

/// The extensions for messages: ".zyk, .vdb or .ply" (those of this build).
std::string known_extensions();

}  // namespace zykconvert

#endif  // ZYKCONVERT_FILE_FORMATS_HPP
