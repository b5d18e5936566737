// zykconvert: the voxel size of the VDB writer's grid.
// Includes OpenVDB: only the VDB writer's files include this header.
#ifndef ZYKCONVERT_VDB_VOXEL_SIZE_HPP
#define ZYKCONVERT_VDB_VOXEL_SIZE_HPP

#include <string>

#include "record_values.hpp"

namespace zykconvert {
namespace vdb {

/// The voxel size for `positions`: the user's `asked` (when above 0) or one for about 8
/// points a voxel, as a power of two no smaller than keeps every coordinate within the
/// grid's limit; the finest there is when a chosen one would not keep every position
/// exactly. Throws conversion_error naming `name` when the size cannot keep them, or for a
/// position that is not finite.
double choose_voxel_size(const position_values& positions, double asked, const std::string& name);

}  // namespace vdb
}  // namespace zykconvert

#endif
