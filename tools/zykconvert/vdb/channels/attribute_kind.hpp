// zykconvert: how the VDB reader reads an attribute's values: the value type of the handle
// that fetches them, and the ZYK type they become when the file keeps no channel table.
// Includes OpenVDB: only the VDB reader's files include this header.
#ifndef ZYKCONVERT_VDB_ATTRIBUTE_KIND_HPP
#define ZYKCONVERT_VDB_ATTRIBUTE_KIND_HPP

#include <openvdb/openvdb.h>

#include <zykio/data_types.hpp>

#include <optional>

namespace zykconvert {
namespace vdb {

/// How one attribute's values are read: the value type of a handle, vector or scalar; a
/// group's membership, 0 or 1; or a colour of integers kept as vec3f value / full
/// (vdb_attributes.hpp: 255 for uint8, 65535 for uint16).
enum class value_kind {
  f32,
  f64,
  i8,
  i16,
  i32,
  i64,
  boolean,
  vec3f,
  vec3d,
  vec3i,
  group,
  integer_color
};

/// What kind of handle reads an attribute type; nothing for types with no ZYK equivalent.
std::optional<value_kind> kind_of(const openvdb::NamePair& type);

/// Whether the handle reads vec3 values.
bool is_vector_kind(value_kind k);

/// The ZYK type of an attribute's values when the file does not say.
zykio::data_types::enum_t natural_type(value_kind k, const openvdb::NamePair& type);

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_ATTRIBUTE_KIND_HPP
