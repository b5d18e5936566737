// zykconvert: what a VDB points leaf stores ahead of each attribute array: its byte count,
// flags, point count and stride. OpenVDB takes the byte count on trust as the length of the
// array's values; here it is read and checked against what the counts make the values take.
// Includes OpenVDB: only the VDB reader's files include this header.
#ifndef ZYKCONVERT_VDB_ARRAY_HEADER_HPP
#define ZYKCONVERT_VDB_ARRAY_HEADER_HPP

#include <openvdb/points/AttributeArray.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "checked_input.hpp"

namespace zykconvert {
namespace vdb {

struct array_header {
  /// As stored: 6 more than the bytes of the array's values (for a compressed array that is
  /// not paged, of its compressed values).
  std::uint64_t bytes = 0;
  std::uint8_t flags = 0;          ///< AttributeArray::Flag bits
  std::uint8_t serialization = 0;  ///< AttributeArray::SerializationFlag bits
  std::uint32_t size = 0;          ///< points
  std::uint32_t stride = 1;        ///< values a point, or all values when it varies
  /// The values it holds once read (one if uniform) and the bytes they take; set by check().
  std::uint64_t values = 0;
  std::uint64_t value_bytes = 0;

  bool paged() const { return serialization & openvdb::points::AttributeArray::WRITEPAGED; }
  bool uniform() const { return serialization & openvdb::points::AttributeArray::WRITEUNIFORM; }
  /// The stored bytes that follow in the array's own place (the byte count less 6).
  std::uint64_t stored_bytes() const { return bytes - 6; }

  /// Reads one header as OpenVDB writes it (the stride only when flagged).
  static array_header read(checked_input& in);

  /// Sets value_bytes from the storage size of the array's type; throws damaged_grid,
  /// naming `what`, for counts that no array holds (or OpenVDB cannot read: over 2 GiB), and
  /// for a paged or raw array whose byte count is not its values'.
  void check(std::uint32_t storage_size, const std::string& what);
  /// Throws damaged_grid, naming `what`, unless the stored bytes are the values' (raw).
  void check_stored(const std::string& what) const;

  /// The header for OpenVDB's own reader of an array whose values follow in place, raw: the
  /// same flags and counts, not paged, its byte count its values'.
  void write_in_place(std::ostream& out) const;
};

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_ARRAY_HEADER_HPP
