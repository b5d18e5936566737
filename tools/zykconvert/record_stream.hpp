// zykconvert: where records come from and where they go.
//
// A conversion reads batches of packed records (see channel_table.hpp) from a
// record_source and hands them to a record_sink of the same table, then finishes the sink.
#ifndef ZYKCONVERT_RECORD_STREAM_HPP
#define ZYKCONVERT_RECORD_STREAM_HPP

#include <cstdint>

#include "channel_table.hpp"

namespace zykconvert {

/// Records read from an input file.
class record_source {
 public:
  virtual ~record_source() = default;

  /// The channels of every record.
  virtual const channel_table& channels() const = 0;

  /// Number of records the input holds.
  virtual std::uint64_t total() const = 0;

  /// Reads up to max_records records into buffer (max_records * record_size bytes) and
  /// returns how many; 0 once every record has been read (the input's end is then
  /// checked). Throws conversion_error for a damaged input.
  virtual std::uint64_t read(char* buffer, std::uint64_t max_records) = 0;
};

/// Records written to an output file.
class record_sink {
 public:
  virtual ~record_sink() = default;

  /// Takes `count` records (count * record_size bytes) in order.
  virtual void write(const char* records, std::uint64_t count) = 0;

  /// Completes the output file. Throws conversion_error when it cannot be written.
  virtual void finish() = 0;
};

}  // namespace zykconvert

#endif  // ZYKCONVERT_RECORD_STREAM_HPP
