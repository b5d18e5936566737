// zykconvert: one channel of the VDB reader: the attribute it comes from, and its values in
// one leaf of the points grid read into records.
// Includes OpenVDB: only the VDB reader's files include this header.
#ifndef ZYKCONVERT_VDB_LEAF_CHANNEL_HPP
#define ZYKCONVERT_VDB_LEAF_CHANNEL_HPP

#include <openvdb/points/AttributeGroup.h>
#include <openvdb/points/PointDataGrid.h>

#include <memory>
#include <string>

#include "attribute_kind.hpp"
#include "raw_values.hpp"
#include "tools/zykconvert/channel_table.hpp"

namespace zykconvert {
namespace vdb {

/// A channel as it is read: its attribute and how its values are fetched.
struct source_channel {
  channel target;
  std::string attribute;
  value_kind kind;
};

using leaf_node = openvdb::points::PointDataTree::LeafNodeType;

/// Reads one channel of every point of one leaf into records.
class leaf_channel {
 public:
  /// The attribute array at `index` of `leaf`, or the group c.attribute names (`index` not
  /// used); messages name `file`.
  leaf_channel(const leaf_node& leaf, const source_channel& c, std::size_t index,
               const std::string& file);

  /// Stores point n's values in the channel's place in `record`. Throws conversion_error
  /// for a value the channel's type cannot hold.
  void read(openvdb::Index n, char* record) const;

 private:
  bool store_element(openvdb::Index n, openvdb::Index m, char* at) const;
  void store_checked(openvdb::Index n, openvdb::Index m, char* at) const;
  void copy_raw(openvdb::Index n, char* at) const;

  source_channel c;
  std::string file;
  raw_values raw;
  std::unique_ptr<openvdb::points::AttributeHandle<float>> f32;
  std::unique_ptr<openvdb::points::AttributeHandle<double>> f64;
  std::unique_ptr<openvdb::points::AttributeHandle<std::int8_t>> i8;
  std::unique_ptr<openvdb::points::AttributeHandle<std::int16_t>> i16;
  std::unique_ptr<openvdb::points::AttributeHandle<std::int32_t>> i32;
  std::unique_ptr<openvdb::points::AttributeHandle<std::int64_t>> i64;
  std::unique_ptr<openvdb::points::AttributeHandle<bool>> boolean;
  std::unique_ptr<openvdb::points::AttributeHandle<openvdb::Vec3f>> vec3f;
  std::unique_ptr<openvdb::points::AttributeHandle<openvdb::Vec3d>> vec3d;
  std::unique_ptr<openvdb::points::AttributeHandle<openvdb::Vec3i>> vec3i;
  std::unique_ptr<openvdb::points::GroupHandle> group;
};

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_LEAF_CHANNEL_HPP
