// zykinfo: the checks before a picture or a page is written, so that a mistyped command
// line never puts one in the place of a particle file.
#ifndef ZYKINFO_OUTPUT_CHECK_HPP
#define ZYKINFO_OUTPUT_CHECK_HPP

#include <string>
#include <vector>

namespace zykinfo {

/// Throws std::runtime_error when `output`, the value of `option` ("--preview"), must not be
/// replaced by the `product` ("preview", "page") made from `inputs` (a file, or the frames of
/// a sequence):
///   "<output>: is the input file; the <product> would overwrite it"
///   "<output>: is a ZYK file; <option> names the output, the file to read comes last"
/// A ZYK file is known by its magic bytes, whatever its name.
void check_output(const std::string& output, const std::vector<std::string>& inputs,
                  const char* option, const char* product);

}  // namespace zykinfo

#endif  // ZYKINFO_OUTPUT_CHECK_HPP
