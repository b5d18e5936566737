// zykconvert: the records of a run of one leaf's points, in the leaf's order: each point's
// world position and its channels. Everything that is the same for the whole leaf (the
// arrays' handles, the transform) is set up once.
// Includes OpenVDB: only the VDB reader's files include this header.
#ifndef ZYKCONVERT_VDB_LEAF_CONVERTER_HPP
#define ZYKCONVERT_VDB_LEAF_CONVERTER_HPP

#include <openvdb/math/Maps.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "leaf_channel.hpp"

namespace zykconvert {
namespace vdb {

class leaf_converter {
 public:
  /// Opens `leaf`'s arrays for `sources` (P among them, read as the position channel), which
  /// the leaf has every one of (the VDB reader checks each leaf first); `map` is the grid's
  /// index-to-world map; messages name `file`.
  leaf_converter(const leaf_node& leaf, const std::vector<source_channel>& sources,
                 const openvdb::math::MapBase& map, const std::string& file);

  /// The records of points [first, last) of the leaf, one after another from `out`, each
  /// `record_size` bytes. Throws conversion_error for a value its channel cannot hold.
  void convert(openvdb::Index first, openvdb::Index last, char* out, std::size_t record_size) const;

 private:
  void open_positions(const openvdb::points::AttributeArray& array, const channel& target);
  openvdb::Vec3d world_position(openvdb::Index n, const openvdb::Coord& voxel) const;
  void store_position(const openvdb::Vec3d& world, char* at) const;

  const leaf_node& leaf;
  const openvdb::math::MapBase& map;
  const char* raw_position = nullptr;  ///< the float offsets in memory, when kept plain
  std::unique_ptr<openvdb::points::AttributeHandle<openvdb::Vec3f>> position;
  std::unique_ptr<openvdb::points::AttributeHandle<openvdb::Vec3d>> position_d;
  channel position_channel;
  std::vector<leaf_channel> channels;
};

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_LEAF_CONVERTER_HPP
