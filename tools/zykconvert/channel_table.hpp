// zykconvert: the channels of the records a conversion carries, in record order.
//
// Records are packed as in a ZYK file: the channels' elements end to end in table order,
// little-endian, no gaps, no alignment. A table is what every reader of an input produces
// and every writer of an output consumes, so the ZYK channel table travels unchanged
// through a conversion. The packing is zykio's: the table is a zyk_layout, which places
// each channel, checks its name and type and sums the record size, seen by index.
#ifndef ZYKCONVERT_CHANNEL_TABLE_HPP
#define ZYKCONVERT_CHANNEL_TABLE_HPP

#include <zykio/data_types.hpp>
#include <zykio/zyk_layout.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "conversion_error.hpp"

namespace zykconvert {

/// One channel of a record, as the table's layout placed it.
struct channel {
  std::string name;
  zykio::data_types::enum_t type;
  std::uint64_t arity;
  std::uint64_t offset;  ///< byte offset in the record

  /// Bytes of one element.
  std::size_t element_size() const { return zykio::data_types::sizes[type]; }
  /// Bytes of the channel in a record.
  std::uint64_t bytes() const { return element_size() * arity; }
  /// "float16[3]".
  std::string type_text() const;
};

/// The channels in record order, with offsets that tile the record.
class channel_table {
 public:
  /// Appends a channel at the end of the record. Throws as zyk_layout::add_channel for a
  /// name already in the table (std::runtime_error) or an invalid type code
  /// (std::invalid_argument); the table is then unchanged.
  void add(const std::string& name, zykio::data_types::enum_t type, std::uint64_t arity);

  const std::vector<channel>& channels() const { return channels_; }
  std::size_t size() const { return channels_.size(); }
  const channel& operator[](std::size_t i) const { return channels_[i]; }

  /// The channel of that name, or nullptr.
  const channel* find(const std::string& name) const;

  /// Bytes of one record.
  std::uint64_t record_size() const { return layout_.size(); }

  /// The table as zykio's layout of a record.
  const zykio::zyk_layout& layout() const { return layout_; }

  /// Same names, types and arities in the same order.
  bool operator==(const channel_table& other) const;

 private:
  zykio::zyk_layout layout_;
  std::vector<channel> channels_;  ///< the layout's channels by index, with their names
};

}  // namespace zykconvert

#endif  // ZYKCONVERT_CHANNEL_TABLE_HPP
