// zykio/zyk_layout.hpp: the channels of one fixed-size particle record.
//
// Record packing. A record is the channels' elements laid end to end, in the order the
// channels were added, with no gaps and no alignment; every element is stored little-endian.
// A channel of type t and arity n takes sizes[t] * n bytes, and size() is the sum of those,
// never the end of the furthest channel (offsets are stored as given and never compared).
//
// Worked example, the export's five channels (each offset is the size before it was added):
//
//   channel     type     arity  bytes  offset
//   "Position"  float32  3      12     0
//   "Color"     float16  3      6      12
//   "Velocity"  float16  3      6      18
//   "Density"   float64  1      8      24
//   "ID"        uint16   1      2      32       size() = 34
//
// So "Density" starts at byte 24 and "ID" at byte 32; an odd offset is just as possible
// (a uint8 channel first puts the next channel at byte 1), so readers and writers of a
// record never assume an element is aligned.
#ifndef ZYKIO_ZYK_LAYOUT_HPP
#define ZYKIO_ZYK_LAYOUT_HPP

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <zykio/data_types.hpp>

namespace zykio {

/// One channel of a record.
struct zyk_channel {
  std::uint64_t offset;     ///< byte offset of the first element from the start of the record
  std::uint64_t arity;      ///< number of elements (3 for a vector, 1 for a scalar)
  data_types::enum_t type;  ///< type of each element as stored in the record
};

/// The named channels of a particle record, listed in order of addition, and the record size.
class zyk_layout {
 public:
  /// Adds a channel. Throws std::runtime_error "Duplicate channel \"<name>\" detected" when the
  /// name is already there, and std::invalid_argument when type is not a code 0..10; in both
  /// cases the layout is unchanged. Empty names, arity 0 and any offset are accepted.
  void add_channel(const std::string& name, data_types::enum_t type, std::uint64_t arity,
                   std::uint64_t offset);

  /// True when a channel of that exact (case-sensitive) name exists.
  bool has_channel(const std::string& name) const;

  /// The channel of that name. Throws std::out_of_range "There is no channel named \"<name>\"".
  const zyk_channel& get_channel(const std::string& name) const;

  /// Number of channels. (Inline: the output stream asks for it at every record.)
  std::uint64_t num_channels() const { return channel_map.size(); }

  /// Name of the index-th channel in order of addition; index < num_channels() (not checked).
  const std::string& get_channel_name(std::uint64_t index) const;

  /// Bytes of one record: the sum of sizes[type] * arity over the channels.
  std::uint64_t size() const { return record_size; }

  /// Removes every channel; size() becomes 0 and any name may be added again.
  void clear();

 private:
  std::map<std::string, zyk_channel> channel_map;  ///< lookups, by name
  std::vector<std::string> channel_names;          ///< names in order of addition
  std::uint64_t record_size = 0;
};

}  // namespace zykio

#endif  // ZYKIO_ZYK_LAYOUT_HPP
