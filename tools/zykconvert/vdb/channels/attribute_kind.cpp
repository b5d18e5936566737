/*
 * Translates OpenVDB attribute types into the value_kind that selects a handle, and a value_kind
 * into a ZYK element type. The channel builder asks for the kind first, then for the natural type
 * when it makes a table from the attributes.
 */
#include "attribute_kind.hpp"

#include <openvdb/points/AttributeArray.h>

namespace zykconvert {
namespace vdb {

using namespace openvdb;
using zykio::data_types::enum_t;

// Compares the value type's name alone and ignores the codec in type.second. Never yields group or
// integer_color, which the channel builder assigns itself.
std::optional<value_kind> kind_of(const NamePair& type) {
  const std::string& value = type.first;
  if (value == typeNameAsString<float>()) return value_kind::f32;
  if (value == typeNameAsString<double>()) return value_kind::f64;
  if (value == typeNameAsString<std::int8_t>()) return value_kind::i8;
  if (value == typeNameAsString<std::int16_t>()) return value_kind::i16;
  if (value == typeNameAsString<std::int32_t>()) return value_kind::i32;
  if (value == typeNameAsString<std::int64_t>()) return value_kind::i64;
  if (value == typeNameAsString<bool>()) return value_kind::boolean;
  if (value == typeNameAsString<Vec3f>()) return value_kind::vec3f;
  if (value == typeNameAsString<Vec3d>()) return value_kind::vec3d;
  if (value == typeNameAsString<Vec3i>()) return value_kind::vec3i;
  return std::nullopt;
}

// integer_color counts as a vector because its values are fetched through a Vec3f handle.
bool is_vector_kind(value_kind k) {
  return k == value_kind::vec3f || k == value_kind::vec3d || k == value_kind::vec3i ||
         k == value_kind::integer_color;
}

enum_t natural_type(value_kind k, const NamePair& type) {
  // TruncateCodec keeps floats as halves, so float16 loses nothing; with any other codec f32 and
  // vec3f become float32.
  const bool half = type.second == points::TruncateCodec::name();
  switch (k) {
    case value_kind::f32:
    case value_kind::vec3f:
      return half ? zykio::data_types::float16 : zykio::data_types::float32;
    case value_kind::f64:
    case value_kind::vec3d:
      return zykio::data_types::float64;
    case value_kind::i8:
      return zykio::data_types::int8;
    case value_kind::i16:
      return zykio::data_types::int16;
    case value_kind::i32:
    case value_kind::vec3i:
      return zykio::data_types::int32;
    case value_kind::i64:
      return zykio::data_types::int64;
    case value_kind::boolean:
    case value_kind::group:
    case value_kind::integer_color:
      return zykio::data_types::uint8;
  }
  // Reached only by a value outside the enumerators, all of which the switch handles.
  return zykio::data_types::float32;
}

}  // namespace vdb
}  // namespace zykconvert
