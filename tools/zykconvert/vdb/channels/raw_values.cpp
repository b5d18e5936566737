/*
 * Decides whether a channel's values can be copied straight from an attribute array's memory. The
 * kind read and the channel's element type pick the one array type, codec included, whose stored
 * bytes match; the array must then have that type and a layout of one full set of elements for
 * each point. Otherwise the result has a null data pointer.
 */
#include "raw_values.hpp"

#include <utility>

namespace zykconvert {
namespace vdb {

namespace {

using namespace openvdb;
using namespace openvdb::points;
namespace types = zykio::data_types;

// The array type whose storage is the channel's element type, and whether it holds halves;
// an empty type where there is none.
std::pair<NamePair, bool> same_storage(value_kind kind, types::enum_t type) {
  // A pair that needs conversion, such as f32 into a float64 channel, matches no case and ends at
  // the empty return.
  switch (kind) {
    case value_kind::f32:
      if (type == types::float16)
        return {TypedAttributeArray<float, TruncateCodec>::attributeType(), true};
      if (type == types::float32) return {TypedAttributeArray<float>::attributeType(), false};
      break;
    case value_kind::vec3f:
      if (type == types::float16)
        return {TypedAttributeArray<Vec3f, TruncateCodec>::attributeType(), true};
      if (type == types::float32) return {TypedAttributeArray<Vec3f>::attributeType(), false};
      break;
    case value_kind::f64:
      if (type == types::float64) return {TypedAttributeArray<double>::attributeType(), false};
      break;
    case value_kind::vec3d:
      if (type == types::float64) return {TypedAttributeArray<Vec3d>::attributeType(), false};
      break;
    case value_kind::i8:
      if (type == types::int8) return {TypedAttributeArray<std::int8_t>::attributeType(), false};
      break;
    case value_kind::i16:
      if (type == types::int16) return {TypedAttributeArray<std::int16_t>::attributeType(), false};
      break;
    case value_kind::i32:
      if (type == types::int32) return {TypedAttributeArray<std::int32_t>::attributeType(), false};
      break;
    case value_kind::vec3i:
      if (type == types::int32) return {TypedAttributeArray<Vec3i>::attributeType(), false};
      break;
    case value_kind::i64:
      if (type == types::int64) return {TypedAttributeArray<std::int64_t>::attributeType(), false};
      break;
    default:
      break;
  }
  return {};
}

}  // namespace

raw_values raw_values_of(const AttributeArray& array, value_kind kind, const channel& target) {
  const auto [type, halves] = same_storage(kind, target.type);
  // The type pairs value type with codec, so a float array under another codec is refused.
  if (type.first.empty() || array.type() != type) return {};
  // One value (or one vector) a point, each point's `arity` elements side by side.
  const Index per_point = is_vector_kind(kind) ? 1 : static_cast<Index>(target.arity);
  if (is_vector_kind(kind) && target.arity != 3) return {};
  // A scalar channel of arity 4 over 10 points needs stride 4 and 40 values; a uniform array holds
  // too few to index by point.
  if (array.isUniform() || !array.isDataLoaded() || !array.hasConstantStride() ||
      array.stride() != per_point || array.dataSize() != array.size() * per_point) {
    return {};
  }
  // The pointer borrows the array's own buffer, so it is valid only while the array keeps it.
  return {array.constDataAsByteArray(), halves};
}

}  // namespace vdb
}  // namespace zykconvert
