/*
 * Copies one channel of a leaf's points into packed records. The constructor opens the handle that
 * fits the channel's kind and asks whether the array's bytes can be taken as they are. For each
 * point, read() then either copies those bytes or fetches every element through the handle and
 * converts it with store(). A value the channel's type cannot hold ends in a conversion_error
 * instead of being rounded or clamped.
 */
#include "leaf_channel.hpp"

#include <Imath/half.h>

#include <cmath>
#include <cstring>
#include <type_traits>

#include "tools/zykconvert/vdb/vdb_attributes.hpp"

namespace zykconvert {
namespace vdb {

namespace {

using namespace openvdb;
using zykio::data_types::enum_t;

// Stores `value` as element type `type` at `at`; false when the type cannot hold it exactly.
template <class T>
bool store(enum_t type, char* at, T value) {
  // `narrow` is the value already converted; casting it back shows whether anything was lost. 300
  // as uint8 becomes 44, which is not 300, so it is refused; the double 0.1 is refused as float32,
  // while 0.5 passes.
  auto put = [at](auto narrow, T original) {
    if constexpr (std::is_floating_point_v<T>) {
      // NaN compares unequal even to itself, so the round trip would refuse it; it is let through
      // for floating-point targets.
      if (std::isnan(original)) {
        if (!std::is_floating_point_v<decltype(narrow)>) return false;
      } else if (static_cast<T>(narrow) != original) {
        return false;
      }
    } else if (static_cast<T>(narrow) != original || (narrow < 0) != (original < 0)) {
      return false;
    }
    // memcpy because a packed record gives no alignment for the element.
    std::memcpy(at, &narrow, sizeof narrow);
    return true;
  };
  switch (type) {
    case zykio::data_types::float16: {
      // The value may be rounded twice, to float and then to half, so the half is compared with
      // the original value. 2049 becomes 2048 and is refused.
      const Imath::half h(static_cast<float>(value));
      if (!std::isnan(static_cast<float>(value)) && static_cast<T>(static_cast<float>(h)) != value)
        return false;
      const std::uint16_t bits = h.bits();
      std::memcpy(at, &bits, sizeof bits);
      return true;
    }
    case zykio::data_types::float32:
      return put(static_cast<float>(value), value);
    case zykio::data_types::float64:
      return put(static_cast<double>(value), value);
    case zykio::data_types::int8:
      // Floating-point values are refused for integer types, even a whole 1.0; the short circuit
      // also keeps an out-of-range float from ever being cast to an integer.
      return std::is_integral_v<T> && put(static_cast<std::int8_t>(value), value);
    case zykio::data_types::uint8:
      return std::is_integral_v<T> && put(static_cast<std::uint8_t>(value), value);
    case zykio::data_types::int16:
      return std::is_integral_v<T> && put(static_cast<std::int16_t>(value), value);
    case zykio::data_types::uint16:
      return std::is_integral_v<T> && put(static_cast<std::uint16_t>(value), value);
    case zykio::data_types::int32:
      return std::is_integral_v<T> && put(static_cast<std::int32_t>(value), value);
    case zykio::data_types::uint32:
      return std::is_integral_v<T> && put(static_cast<std::uint32_t>(value), value);
    case zykio::data_types::int64:
      return std::is_integral_v<T> && put(static_cast<std::int64_t>(value), value);
    default:
      return false;
  }
}

// Stores a colour value of 0..1 as the integer it stands for, round(x * full); false outside
// 0..1 (NaN too).
bool store_integer_color(enum_t type, double full, char* at, float x) {
  // Written as a negation so that NaN, which fails both comparisons, is refused too.
  if (!(x >= 0.0f && x <= 1.0f)) return false;
  // With full = 255, 0.5 gives 127.5, which lround takes away from zero to 128.
  return store<std::int64_t>(type, at, std::lround(double(x) * full));
}

}  // namespace

leaf_channel::leaf_channel(const leaf_node& leaf, const source_channel& c, std::size_t index,
                           const std::string& file)
    : c(c), file(file) {
  if (c.kind == value_kind::group) {
    // A group is looked up by its name, so `index` is not used for one, and no raw values are
    // sought.
    group = std::make_unique<points::GroupHandle>(leaf.groupHandle(c.attribute));
    return;
  }
  const points::AttributeArray& array = leaf.constAttributeArray(index);
  // The handle below is opened even when raw bytes are available, because copy_raw() falls back on
  // it for NaN halves.
  raw = raw_values_of(array, c.kind, c.target);
  switch (c.kind) {
    case value_kind::f32:
      f32 = std::make_unique<points::AttributeHandle<float>>(array);
      break;
    case value_kind::f64:
      f64 = std::make_unique<points::AttributeHandle<double>>(array);
      break;
    case value_kind::i8:
      i8 = std::make_unique<points::AttributeHandle<std::int8_t>>(array);
      break;
    case value_kind::i16:
      i16 = std::make_unique<points::AttributeHandle<std::int16_t>>(array);
      break;
    case value_kind::i32:
      i32 = std::make_unique<points::AttributeHandle<std::int32_t>>(array);
      break;
    case value_kind::i64:
      i64 = std::make_unique<points::AttributeHandle<std::int64_t>>(array);
      break;
    case value_kind::boolean:
      boolean = std::make_unique<points::AttributeHandle<bool>>(array);
      break;
    case value_kind::vec3f:
    case value_kind::integer_color:
      vec3f = std::make_unique<points::AttributeHandle<Vec3f>>(array);
      break;
    case value_kind::vec3d:
      vec3d = std::make_unique<points::AttributeHandle<Vec3d>>(array);
      break;
    case value_kind::vec3i:
      vec3i = std::make_unique<points::AttributeHandle<Vec3i>>(array);
      break;
    case value_kind::group:
      break;
  }
}

void leaf_channel::read(Index n, char* record) const {
  // Only this channel's bytes are written, so the channels of a record can be filled one after
  // another in the same buffer.
  char* at = record + c.target.offset;
  if (raw.data != nullptr) {
    copy_raw(n, at);
    return;
  }
  const std::size_t step = c.target.element_size();
  for (Index m = 0; m < c.target.arity; ++m, at += step) store_checked(n, m, at);
}

// Point n's elements as they are in memory; a NaN half goes the long way, so that its bits
// are those that a round trip through float gives.
void leaf_channel::copy_raw(Index n, char* at) const {
  // Points lie back to back in the raw data: with three halves a point, point 2 starts at byte 12.
  const std::size_t bytes = c.target.bytes();
  std::memcpy(at, raw.data + n * bytes, bytes);
  if (!raw.halves) return;
  for (Index m = 0; m < c.target.arity; ++m) {
    std::uint16_t bits;
    std::memcpy(&bits, at + 2 * m, sizeof bits);
    // All exponent bits set with a nonzero mantissa is a NaN: 0x7e00 is stored again through the
    // handle, while 0x7c00, infinity, stays as copied.
    if ((bits & 0x7c00) == 0x7c00 && (bits & 0x03ff) != 0) store_checked(n, m, at + 2 * m);
  }
}

// Elements before the refused one are already in the record when this throws, so the record is
// then incomplete.
void leaf_channel::store_checked(Index n, Index m, char* at) const {
  if (!store_element(n, m, at)) {
    throw conversion_error(file, "attribute \"" + c.attribute + "\" holds a value that " +
                                     quoted_channel(c.target.name) + " of type " +
                                     c.target.type_text() + " cannot hold");
  }
}

// Stores element m of point n at `at`; false when the channel's type cannot hold it.
bool leaf_channel::store_element(Index n, Index m, char* at) const {
  // Integers and booleans are widened to int64 so that one instantiation of store() checks them
  // all; floats keep their own type. Scalar handles take m as the index within the point's stride,
  // whereas vector handles fetch the whole vector and m picks the component.
  switch (c.kind) {
    case value_kind::f32:
      return store(c.target.type, at, f32->get(n, m));
    case value_kind::f64:
      return store(c.target.type, at, f64->get(n, m));
    case value_kind::i8:
      return store<std::int64_t>(c.target.type, at, i8->get(n, m));
    case value_kind::i16:
      return store<std::int64_t>(c.target.type, at, i16->get(n, m));
    case value_kind::i32:
      return store<std::int64_t>(c.target.type, at, i32->get(n, m));
    case value_kind::i64:
      return store<std::int64_t>(c.target.type, at, i64->get(n, m));
    case value_kind::boolean:
      return store<std::int64_t>(c.target.type, at, boolean->get(n, m) ? 1 : 0);
    case value_kind::vec3f:
      return store(c.target.type, at, vec3f->get(n)[int(m)]);
    case value_kind::vec3d:
      return store(c.target.type, at, vec3d->get(n)[int(m)]);
    case value_kind::vec3i:
      return store<std::int64_t>(c.target.type, at, vec3i->get(n)[int(m)]);
    case value_kind::group:
      return store<std::int64_t>(c.target.type, at, group->get(n) ? 1 : 0);
    case value_kind::integer_color:
      return store_integer_color(c.target.type,
                                 integer_colour_full(c.target.name, c.target.type, c.target.arity),
                                 at, vec3f->get(n)[int(m)]);
  }
  return false;
}

}  // namespace vdb
}  // namespace zykconvert
