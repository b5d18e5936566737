// zykconvert: the records the VDB writer holds, seen by OpenVDB as positions and as one
// channel's values.
// Includes OpenVDB: only the VDB writer's files include this header.
#ifndef ZYKCONVERT_VDB_RECORD_VALUES_HPP
#define ZYKCONVERT_VDB_RECORD_VALUES_HPP

#include <openvdb/Types.h>
#include <zykio/zyk_element.hpp>

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "tools/zykconvert/channel_table.hpp"
#include "tools/zykconvert/vdb/vdb_attributes.hpp"

namespace zykconvert {
namespace vdb {

// Reads element i of a channel of ZYK type `type` as T; exact for every pair used here
// (the storage of storage_for holds the ZYK type's values).
template <class T>
T load(zykio::data_types::enum_t type, const char* at) {
  return zykio::visit_element(type, at, [](auto v) { return static_cast<T>(v); });
}

// The records, seen by OpenVDB's point partitioner as positions.
class position_values {
 public:
  using PosType = openvdb::Vec3f;
  using value_type = openvdb::Vec3f;

  position_values(const std::vector<char>& records, std::uint64_t record_size,
                  const channel& position)
      : records(records.data()),
        count(records.size() / std::max<std::uint64_t>(record_size, 1)),
        record_size(record_size),
        position(position) {}

  std::size_t size() const { return count; }
  void getPos(std::size_t n, openvdb::Vec3f& xyz) const {
    const char* at = records + n * record_size + position.offset;
    for (int a = 0; a < 3; ++a)
      xyz[a] = load<float>(position.type, at + a * position.element_size());
  }

 private:
  const char* records;
  std::size_t count;
  std::uint64_t record_size;
  channel position;
};

// One channel's values, as OpenVDB's attribute population reads them; a colour of
// integers' as value / full (255 for uint8, 65535 for uint16).
template <class V>
class channel_values {
 public:
  using value_type = V;

  channel_values(const std::vector<char>& records, std::uint64_t record_size, const channel& c)
      : records(records.data()),
        record_size(record_size),
        c(c),
        colour_full(static_cast<float>(integer_colour_full(c.name, c.type, c.arity))) {}

  void get(V& value, std::size_t n) const { get(value, n, 0); }
  void get(V& value, std::size_t n, openvdb::Index m) const {
    const char* at = records + n * record_size + c.offset;
    if constexpr (openvdb::VecTraits<V>::IsVec) {
      using element = typename openvdb::VecTraits<V>::ElementType;
      for (int a = 0; a < 3; ++a) {
        value[a] = load<element>(c.type, at + a * c.element_size());
        if constexpr (std::is_same_v<element, float>) {
          if (colour_full != 0) value[a] /= colour_full;
        }
      }
    } else {
      value = load<V>(c.type, at + m * c.element_size());
    }
  }

 private:
  const char* records;
  std::uint64_t record_size;
  channel c;
  float colour_full;  ///< 0 for no colour of integers
};

}  // namespace vdb
}  // namespace zykconvert

#endif
