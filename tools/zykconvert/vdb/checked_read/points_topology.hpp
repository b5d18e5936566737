// zykconvert: a check of a VDB points tree's topology (root, internal nodes, leaves' masks)
// before OpenVDB reads it. OpenVDB takes the root's tile and child counts as given (a damaged
// count of tiles spins for minutes over the end of the file) and reads a raw chunk of an
// internal node's values into a buffer of the size the node needs, whatever length the
// chunk says it has (a damaged length writes past the buffer); a root tile's active flag it
// reads as a bool whatever the byte. The walk here reads the topology as OpenVDB will, checks those
// counts and lengths against the node and the file, and leaves the stream where it was. Includes
// OpenVDB: only the VDB reader's files include this header.
#ifndef ZYKCONVERT_VDB_POINTS_TOPOLOGY_HPP
#define ZYKCONVERT_VDB_POINTS_TOPOLOGY_HPP

#include <istream>

namespace zykconvert {
namespace vdb {

/// Checks the topology of a points tree that starts where `in` (seekable) stands; throws
/// damaged_grid for one OpenVDB cannot read safely.
void check_points_topology(std::istream& in);

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_POINTS_TOPOLOGY_HPP
