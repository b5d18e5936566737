// zykconvert: numbers and coordinates as the VDB reader's messages write them.
// Includes OpenVDB: only the VDB reader's files include this header.
#ifndef ZYKCONVERT_VDB_MESSAGE_TEXT_HPP
#define ZYKCONVERT_VDB_MESSAGE_TEXT_HPP

#include <openvdb/math/Coord.h>

#include <cstdint>
#include <string>

namespace zykconvert {
namespace vdb {

inline std::string text(std::uint64_t n) {
  return std::to_string(n);
}

/// "(x, y, z)"
inline std::string text(const openvdb::math::Coord& c) {
  return "(" + std::to_string(c.x()) + ", " + std::to_string(c.y()) + ", " + std::to_string(c.z()) +
         ")";
}

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_MESSAGE_TEXT_HPP
