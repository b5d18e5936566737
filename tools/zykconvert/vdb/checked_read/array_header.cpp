#include "array_header.hpp"

#include <limits>

#include "damaged_grid.hpp"
#include "message_text.hpp"

namespace zykconvert {
namespace vdb {

namespace {

using openvdb::points::AttributeArray;

// The flags and the point count that the byte count includes.
constexpr std::uint64_t counted_extra = 6;
// OpenVDB's page handles hold an array's byte count as an int.
constexpr std::uint64_t most_bytes = std::numeric_limits<std::int32_t>::max();

}  // namespace

array_header array_header::read(checked_input& in) {
  array_header h;
  h.bytes = in.read_value<std::uint64_t>();
  h.flags = in.read_value<std::uint8_t>();
  h.serialization = in.read_value<std::uint8_t>();
  h.size = in.read_value<std::uint32_t>();
  if (h.serialization & AttributeArray::WRITESTRIDED) h.stride = in.read_value<std::uint32_t>();
  return h;
}

void array_header::check(std::uint32_t storage_size, const std::string& what) {
  if (serialization >= 0x10) {
    throw damaged_grid(what + ": unknown storage flags " + text(serialization));
  }
  if (bytes < counted_extra) {
    throw damaged_grid(what + ": a byte count of " + text(bytes) + ", under the 6 it includes");
  }
  const bool constant_stride = flags & AttributeArray::CONSTANTSTRIDE;
  values = 1;
  if (!constant_stride && stride < size) {
    throw damaged_grid(what + ": " + text(stride) + " values in all for " + text(size) + " points");
  }
  if (!uniform()) values = constant_stride ? std::uint64_t(size) * stride : stride;
  // OpenVDB counts the values of an array in 32 bits.
  if (values > std::numeric_limits<std::uint32_t>::max()) {
    throw damaged_grid(what + ": " + text(size) + " points of " + text(stride) +
                       " values, more than an array holds");
  }
  value_bytes = values * storage_size;
  if (value_bytes > most_bytes) {
    throw damaged_grid(what + ": " + text(value_bytes) + " bytes of values, over 2 GiB");
  }
  const bool compressed_in_place = !paged() && !uniform();  // may be; its flag byte says
  if (!compressed_in_place) check_stored(what);
}

void array_header::check_stored(const std::string& what) const {
  if (stored_bytes() != value_bytes) {
    throw damaged_grid(what + ": " + text(stored_bytes()) + " bytes stored where its " +
                       text(values) + " values take " + text(value_bytes));
  }
}

void array_header::write_in_place(std::ostream& out) const {
  const std::uint64_t counted = value_bytes + counted_extra;
  const auto in_place = static_cast<std::uint8_t>(serialization & ~AttributeArray::WRITEPAGED);
  // Flags this version of OpenVDB does not know are left out: it would only say so on the
  // terminal, past our messages.
  const auto known = static_cast<std::uint8_t>(flags & (AttributeArray::PARTIALREAD - 1));
  out.write(reinterpret_cast<const char*>(&counted), sizeof counted);
  out.write(reinterpret_cast<const char*>(&known), sizeof known);
  out.write(reinterpret_cast<const char*>(&in_place), sizeof in_place);
  out.write(reinterpret_cast<const char*>(&size), sizeof size);
  if (serialization & AttributeArray::WRITESTRIDED) {
    out.write(reinterpret_cast<const char*>(&stride), sizeof stride);
  }
}

}  // namespace vdb
}  // namespace zykconvert
