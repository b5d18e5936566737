// zykconvert: the values of an attribute array that are, byte for byte, a channel's own
// elements, so that the VDB reader copies them in place of fetching and narrowing each one.
// Includes OpenVDB: only the VDB reader's files include this header.
#ifndef ZYKCONVERT_VDB_RAW_VALUES_HPP
#define ZYKCONVERT_VDB_RAW_VALUES_HPP

#include <openvdb/points/AttributeArray.h>

#include <cstddef>

#include "attribute_kind.hpp"
#include "tools/zykconvert/channel_table.hpp"

namespace zykconvert {
namespace vdb {

/// Where an array's values are in memory as the channel lays them out.
struct raw_values {
  const char* data = nullptr;  ///< point n's values at data + n * target.bytes(); null: none
  /// The values are halves kept by the truncating codec, the channel float16: all but NaN are
  /// the bytes a round trip through float gives (NaN goes the long way, for its bits).
  bool halves = false;
};

/// The raw values of `array` for channel `target` read as `kind`: found for an array held
/// in memory with a value for every point and stored as the channel's element type; none
/// otherwise.
raw_values raw_values_of(const openvdb::points::AttributeArray& array, value_kind kind,
                         const channel& target);

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_RAW_VALUES_HPP
