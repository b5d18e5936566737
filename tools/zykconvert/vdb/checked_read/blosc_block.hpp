// zykconvert: one blosc-compressed block of a VDB file (a page of attribute values, a leaf's
// point offsets), expanded only when its header agrees with the bytes it came in and the
// size the file's other counts give it. blosc itself trusts the sizes in that header.
#ifndef ZYKCONVERT_VDB_BLOSC_BLOCK_HPP
#define ZYKCONVERT_VDB_BLOSC_BLOCK_HPP

#include <cstddef>
#include <memory>
#include <string>

namespace zykconvert {
namespace vdb {

/// The `expected` bytes that the `stored` bytes at `block` expand to. OpenVDB compresses a
/// block of under 128 bytes padded with zeros to 128: those are accepted and cut to size.
/// Throws damaged_grid naming `what` when the header or the expansion disagrees.
std::unique_ptr<char[]> expand_blosc(const char* block, std::size_t stored, std::size_t expected,
                                     const std::string& what);

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_BLOSC_BLOCK_HPP
