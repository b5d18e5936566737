// zykconvert: the file format version a VDB file's header gives. The checked read knows the
// layout up to the version of the OpenVDB it was built with; a newer file is refused before
// OpenVDB reads it with today's layout.
#ifndef ZYKCONVERT_VDB_FILE_VERSION_HPP
#define ZYKCONVERT_VDB_FILE_VERSION_HPP

#include <cstdint>
#include <istream>

namespace zykconvert {
namespace vdb {

/// The version in the header at the start of `in` (seekable), which is left where it was; 0
/// when `in` does not start with a VDB file's header.
std::uint32_t file_format_version(std::istream& in);

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_FILE_VERSION_HPP
