// zykconvert: the ZYK channel <-> VDB attribute mapping shared by the VDB reader and writer.
// Includes OpenVDB: only the VDB reader's and writer's files include this header.
#ifndef ZYKCONVERT_VDB_ATTRIBUTES_HPP
#define ZYKCONVERT_VDB_ATTRIBUTES_HPP

#include <openvdb/openvdb.h>
#include <openvdb/points/PointDataGrid.h>

#include <zykio/data_types.hpp>

#include "tools/common/colour_rule.hpp"
#include "tools/common/well_known_channels.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace zykconvert {
namespace vdb {

using zykio::data_types::enum_t;

// An attribute array keeps at most 2^32 - 1 values in a leaf (OpenVDB's Index): channels of
// up to 2^20 values a point leave room for 4096 points in a leaf. The writer makes no more;
// the reader converts no more (a uniform array of any stride takes one value in the file).
constexpr std::uint64_t most_values_a_point = std::uint64_t{1} << 20;

/// The value type an attribute holds for a ZYK type (see vdb_points.hpp).
enum class storage { f16, f32, f64, i8, i16, i32, i64 };

/// Nothing for uint64, which no VDB attribute type holds exactly.
inline std::optional<storage> storage_for(enum_t type) {
  switch (type) {
    case zykio::data_types::float16:
      return storage::f16;
    case zykio::data_types::float32:
      return storage::f32;
    case zykio::data_types::float64:
      return storage::f64;
    case zykio::data_types::int8:
      return storage::i8;
    case zykio::data_types::int16:
    case zykio::data_types::uint8:
      return storage::i16;
    case zykio::data_types::int32:
    case zykio::data_types::uint16:
      return storage::i32;
    case zykio::data_types::int64:
    case zykio::data_types::uint32:
      return storage::i64;
    default:
      return std::nullopt;
  }
}

/// Whether a channel of this storage and arity becomes a vec3 attribute.
inline bool is_vector(storage s, std::uint64_t arity) {
  return arity == 3 &&
         (s == storage::f16 || s == storage::f32 || s == storage::f64 || s == storage::i32);
}

/// The attribute array type written for a storage (vector or scalar).
inline openvdb::NamePair attribute_type(storage s, bool vector) {
  using namespace openvdb::points;
  using openvdb::Vec3d;
  using openvdb::Vec3f;
  using openvdb::Vec3i;
  switch (s) {
    case storage::f16:
      return vector ? TypedAttributeArray<Vec3f, TruncateCodec>::attributeType()
                    : TypedAttributeArray<float, TruncateCodec>::attributeType();
    case storage::f32:
      return vector ? TypedAttributeArray<Vec3f>::attributeType()
                    : TypedAttributeArray<float>::attributeType();
    case storage::f64:
      return vector ? TypedAttributeArray<Vec3d>::attributeType()
                    : TypedAttributeArray<double>::attributeType();
    case storage::i8:
      return TypedAttributeArray<std::int8_t>::attributeType();
    case storage::i16:
      return TypedAttributeArray<std::int16_t>::attributeType();
    case storage::i32:
      return vector ? TypedAttributeArray<Vec3i>::attributeType()
                    : TypedAttributeArray<std::int32_t>::attributeType();
    case storage::i64:
      return TypedAttributeArray<std::int64_t>::attributeType();
  }
  return {};
}

/// For a colour of integers of arity 3 (the colour rule: uint8, as a PLY's red green blue,
/// or uint16), the value standing for 1: VDB keeps it as the usual Cd of floats 0..1, value
/// / full, which renderers read, and the table says the type. 0 for any other channel (a
/// float colour is Cd as it is; a colour of arity 4 is Cd of four values a point, as stored).
inline double integer_colour_full(const std::string& name, enum_t type, std::uint64_t arity) {
  const double full = zyktools::colour_full(name, type, arity);
  return arity == 3 && full > 1 ? full : 0;
}

/// VDB's name for a channel (Position -> P, Velocity -> v, ...: the well-known channels'
/// table); others keep theirs.
inline std::string attribute_name(const std::string& channel) {
  const zyktools::well_known_channel* c = zyktools::find_well_known(channel);
  return c != nullptr && c->vdb != nullptr ? c->vdb : channel;
}

/// The channel name for an attribute (P -> Position, v -> Velocity, ...).
inline std::string channel_name(const std::string& attribute) {
  const zyktools::well_known_channel* c = zyktools::find_by_vdb_name(attribute);
  return c != nullptr ? c->name : attribute;
}

/// The metadata keys of the channel table.
inline const char* const count_key = "zyk.channel_count";
inline std::string channel_key(std::size_t index, const char* field) {
  return "zyk.channel." + std::to_string(index) + "." + field;
}

/// One index-space coordinate of a point, as the writer stored it: the voxel's
/// coordinate plus the offset, keeping the offset's sign when the voxel is 0.
inline double index_coordinate(std::int32_t voxel, float offset) {
  return voxel == 0 ? static_cast<double>(offset) : voxel + static_cast<double>(offset);
}

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_ATTRIBUTES_HPP
