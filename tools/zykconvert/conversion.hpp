// zykconvert: one conversion from an input file to an output file.
#ifndef ZYKCONVERT_CONVERSION_HPP
#define ZYKCONVERT_CONVERSION_HPP

#include <functional>
#include <optional>
#include <string>

namespace zykconvert {

enum class file_format { zyk, vdb, ply };

/// The format named by a path's extension (.zyk, .vdb, .ply, any case), or nothing.
std::optional<file_format> format_of(const std::string& path);

struct conversion_options {
  unsigned threads = 0;                          ///< 0: every core
  double voxel_size = 0;                         ///< VDB output: 0 chooses one
  bool fast = false;                             ///< ZYK output: fast compression
  bool progress = false;                         ///< draw a progress line on standard error
  std::function<void(const std::string&)> warn;  ///< receives warning lines
};

/// Converts `input` into `output` (formats from the extensions). The output is written
/// beside its path and renamed over it only when complete. Throws conversion_error,
/// zykio::zyk_read_error or std::runtime_error, each one line naming the file.
void convert(const std::string& input, const std::string& output,
             const conversion_options& options);

}  // namespace zykconvert

#endif  // ZYKCONVERT_CONVERSION_HPP
