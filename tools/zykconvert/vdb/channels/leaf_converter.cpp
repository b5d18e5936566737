/*
 * Turns a run of one leaf's points into records of fixed size. The constructor opens the position
 * array and a leaf_channel for each other source; convert then walks the points in order and
 * tracks the voxel each lies in, because a stored position is only an offset within its voxel. The
 * position goes through the grid's map into its channel's type, and the other channels fill their
 * own places in the same record. Leaf and map are held by reference, so both must outlive the
 * converter.
 */
#include "leaf_converter.hpp"

#include <Imath/half.h>

#include <cstring>

#include "attribute_kind.hpp"
#include "tools/zykconvert/vdb/vdb_attributes.hpp"

namespace zykconvert {
namespace vdb {

using namespace openvdb;

leaf_converter::leaf_converter(const leaf_node& leaf, const std::vector<source_channel>& sources,
                               const math::MapBase& map, const std::string& file)
    : leaf(leaf), map(map) {
  const points::AttributeSet::Descriptor& descriptor = leaf.attributeSet().descriptor();
  for (const source_channel& c : sources) {
    if (c.kind == value_kind::group) {
      channels.emplace_back(leaf, c, 0, file);
      continue;
    }
    const std::size_t index = descriptor.find(c.attribute);
    if (c.attribute == "P") {
      open_positions(leaf.constAttributeArray(index), c.target);
    } else {
      channels.emplace_back(leaf, c, index, file);
    }
  }
}

void leaf_converter::open_positions(const points::AttributeArray& array, const channel& target) {
  // Reading by point number needs a loaded, plain float array with one value for each point; a
  // uniform array stores a single value, so indexing it by n would run past its end.
  if (array.type() == points::TypedAttributeArray<Vec3f>::attributeType() && !array.isUniform() &&
      array.isDataLoaded() && array.dataSize() == array.size()) {
    raw_position = array.constDataAsByteArray();
  }
  if (array.hasValueType<Vec3d>()) {
    position_d = std::make_unique<points::AttributeHandle<Vec3d>>(array);
  } else {
    position = std::make_unique<points::AttributeHandle<Vec3f>>(array);
  }
  position_channel = target;
}

void leaf_converter::convert(Index first, Index last, char* out, std::size_t record_size) const {
  // Point n lies in the first voxel whose end offset is past n.
  Index voxel = 0;
  while (voxel < leaf_node::SIZE && leaf.getValue(voxel) <= first) ++voxel;
  Coord xyz = leaf.offsetToGlobalCoord(voxel);
  for (Index n = first; n < last; ++n, out += record_size) {
    // With end offsets 2, 2, 5, point 2 passes the empty second voxel and lands in the third.
    if (leaf.getValue(voxel) <= n) {
      while (leaf.getValue(voxel) <= n) ++voxel;
      xyz = leaf.offsetToGlobalCoord(voxel);
    }
    store_position(world_position(n, xyz), out + position_channel.offset);
    for (const leaf_channel& c : channels) c.read(n, out);
  }
}

// World positions come from the grid's transform; the writer's grids give back the stored
// floats exactly. Other grids' positions round to the channel's type.
Vec3d leaf_converter::world_position(Index n, const Coord& voxel) const {
  Vec3d offset;
  if (raw_position != nullptr) {
    Vec3f stored;
    std::memcpy(&stored, raw_position + n * sizeof stored, sizeof stored);
    offset = stored;
  } else if (position) {
    offset = position->get(n);
  } else {
    offset = position_d->get(n);
  }
  Vec3d index;
  for (int a = 0; a < 3; ++a) index[a] = index_coordinate(voxel[a], float(offset[a]));
  // Double offsets are added without narrowing, replacing the index the float path just gave.
  if (position_d) index = voxel.asVec3d() + offset;
  return map.applyMap(index);
}

void leaf_converter::store_position(const Vec3d& world, char* at) const {
  for (int a = 0; a < 3; ++a, at += position_channel.element_size()) {
    if (position_channel.type == zykio::data_types::float64) {
      const double d = world[a];
      std::memcpy(at, &d, sizeof d);
    } else if (position_channel.type == zykio::data_types::float16) {
      // The double rounds to float first, then to half.
      const std::uint16_t bits = Imath::half(static_cast<float>(world[a])).bits();
      std::memcpy(at, &bits, sizeof bits);
    } else {
      const auto f = static_cast<float>(world[a]);
      std::memcpy(at, &f, sizeof f);
    }
  }
}

}  // namespace vdb
}  // namespace zykconvert
