// zykconvert: one conversion from an input file to an output file.
#ifndef ZYKCONVERT_CONVERSION_HPP
#define ZYKCONVERT_CONVERSION_HPP

#include <string>

#include "file_formats.hpp"

namespace zykconvert {

/// What the readers and writers are asked for, and whether the run shows its progress.
struct conversion_options : format_options {
  bool progress = false;  ///< draw a progress line on standard error
};

/// Converts `input` into `output` (formats from the extensions, see file_formats.hpp). The
/// output is written beside its path and renamed over it only when complete. Throws
/// conversion_error, zykio::zyk_read_error or std::runtime_error, each one line naming the
/// file.
void convert(const std::string& input, const std::string& output,
             const conversion_options& options);

}  // namespace zykconvert

#endif  // ZYKCONVERT_CONVERSION_HPP
