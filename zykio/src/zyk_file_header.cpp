/*
 * Parses the fixed header and then the channel table of a ZYK file into one zyk_file_header,
 * throwing zyk_read_error at the first field that does not fit. The stream is read forward without
 * seeking, so the header must be read before the table. Each table entry is checked against the
 * offset reached by the entries before it, and the record count from the header is checked last,
 * once the table has given the record size.
 */
#include "zyk_file_header.hpp"

#include <zykio/zyk_format.hpp>
#include <zykio/zyk_read_error.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "little_endian.hpp"
#include "read_messages.hpp"

namespace zykio {
namespace detail {
namespace {

using namespace zyk_format;

// The signed result lets callers catch damaged fields as negative: four 0xFF bytes load as -1.
std::int32_t load_i32(const unsigned char* bytes) {
  return static_cast<std::int32_t>(load_le32(bytes));
}

// Reads the header, then the table, from one stream; every problem names the file.
class header_reader {
 public:
  header_reader(std::istream& in, const std::string& file_name, std::uint64_t file_size)
      : in(in), file_name(file_name), file_size(file_size) {}

  void read_header(zyk_file_header& found, bool allow_unclosed);
  void read_channel_table(zyk_file_header& found);

 private:
  std::size_t read_exact(unsigned char* destination, std::size_t size);
  // The table's prefix, checked: the number of entries that follow.
  std::uint64_t read_table_prefix();
  // Entry `index` of `wanted`, checked and added to `layout`, its offset `next_offset`: the
  // offset of the entry after it.
  std::uint64_t read_channel_entry(zyk_layout& layout, std::uint64_t index, std::uint64_t wanted,
                                   std::uint64_t next_offset);
  // The records of `found.count` fit in 64 bits.
  void check_record_count(const zyk_file_header& found) const;

  std::istream& in;
  // Held by reference, so the caller's string must outlive the reader.
  const std::string& file_name;
  std::uint64_t file_size;
};

std::size_t header_reader::read_exact(unsigned char* destination, std::size_t size) {
  // Cleared first, so that an errno left by earlier work is not reported as the reason for this
  // failure.
  errno = 0;
  in.read(reinterpret_cast<char*>(destination), static_cast<std::streamsize>(size));
  // Only bad() throws here. A read cut short by the end of the file returns the smaller count, and
  // the caller words the truncation itself.
  if (in.bad()) throw zyk_read_error(file_name, read_error_text(errno));
  return static_cast<std::size_t>(in.gcount());
}

void header_reader::read_header(zyk_file_header& found, bool allow_unclosed) {
  unsigned char header[header_length];
  const std::size_t got = read_exact(header, header_length);

  // The comparison covers no more bytes than were read. An empty file compares zero bytes, passes
  // this test and is reported below as truncated, while a short file of another kind is still
  // called not a ZYK file.
  if (std::memcmp(header + magic_field, magic, std::min(got, magic_length)) != 0) {
    throw zyk_read_error(file_name, "not a ZYK file (bad magic number)");
  }
  // Past this check the whole header array is filled, which the field loads below rely on.
  if (got < header_length) {
    throw zyk_read_error(file_name, "truncated header (" + std::to_string(got) + " of " +
                                        std::to_string(header_length) + " bytes)");
  }

  const std::int32_t length = load_i32(header + header_length_field);
  if (length != static_cast<std::int32_t>(header_length)) {
    throw zyk_read_error(file_name, "unsupported header length " + std::to_string(length) +
                                        " (expected " + std::to_string(header_length) + ")");
  }

  if (std::memcmp(header + signature_field, signature, signature_length) != 0) {
    throw zyk_read_error(file_name, "not a ZYK file (bad signature)");
  }

  const std::int32_t file_version = load_i32(header + version_field);
  if (file_version != version) {
    throw zyk_read_error(file_name, "unsupported version " + std::to_string(file_version) +
                                        " (expected " + std::to_string(version) + ")");
  }
  found.version = file_version;

  found.count = static_cast<std::int64_t>(load_le64(header + count_field));
  // The marker of an unclosed file is itself negative, so it is tested before the general check
  // for negative counts. When it is allowed, found.count keeps the marker, and users of the result
  // must look at unclosed before they use the count.
  if (found.count == unclosed_count) {
    if (!allow_unclosed) {
      throw zyk_read_error(file_name, "file was not closed (particle count is -1)");
    }
    found.unclosed = true;
  } else if (found.count < 0) {
    throw zyk_read_error(file_name, "bad particle count " + std::to_string(found.count));
  }
}

void header_reader::read_channel_table(zyk_file_header& found) {
  const std::uint64_t wanted = read_table_prefix();
  std::uint64_t next_offset = 0;
  for (std::uint64_t i = 0; i < wanted; ++i) {
    // Each entry returns the offset its successor must have, starting from 0 for the first. With
    // no channels the loop does not run and the layout stays empty.
    next_offset = read_channel_entry(found.layout, i, wanted, next_offset);
  }
  found.body_offset = body_offset(wanted);
  check_record_count(found);
}

std::uint64_t header_reader::read_table_prefix() {
  unsigned char prefix[prefix_length];
  const std::size_t got = read_exact(prefix, prefix_length);
  if (got < prefix_length) {
    throw zyk_read_error(file_name, "truncated channel table (" + std::to_string(got) + " of " +
                                        std::to_string(prefix_length) + " bytes of its prefix)");
  }

  const std::int32_t reserved_value = load_i32(prefix + reserved_field);
  if (reserved_value != reserved) {
    throw zyk_read_error(file_name, "bad reserved field " + std::to_string(reserved_value) +
                                        " (expected " + std::to_string(reserved) + ")");
  }
  const std::int32_t channels = load_i32(prefix + channel_count_field);
  // Refused before the conversion to unsigned below, where -1 would become 2^64 - 1 entries.
  if (channels < 0) {
    throw zyk_read_error(file_name, "bad channel count " + std::to_string(channels));
  }
  const std::int32_t length = load_i32(prefix + entry_length_field);
  if (length != static_cast<std::int32_t>(entry_length)) {
    throw zyk_read_error(file_name, "unsupported channel entry length " + std::to_string(length) +
                                        " (expected " + std::to_string(entry_length) + ")");
  }
  const auto wanted = static_cast<std::uint64_t>(channels);
  // Checked against the file size first, so that a damaged count allocates nothing.
  const std::uint64_t present =
      file_size > table_offset ? (file_size - table_offset) / entry_length : 0;
  // Only whole entries count as present: room for two and a half gives 2, so a table claiming 3 is
  // refused. A file that ends at or before table_offset has 0 present, without the subtraction
  // wrapping round.
  if (present < wanted) {
    throw zyk_read_error(file_name, "truncated channel table (" + std::to_string(present) + " of " +
                                        std::to_string(wanted) + " entries)");
  }
  return wanted;
}

std::uint64_t header_reader::read_channel_entry(zyk_layout& layout, std::uint64_t index,
                                                std::uint64_t wanted, std::uint64_t next_offset) {
  unsigned char entry[entry_length];
  // The earlier check rests on the file_size passed in; the stream may still give less. Here index
  // equals the number of entries already read whole.
  if (read_exact(entry, entry_length) < entry_length) {
    throw zyk_read_error(file_name, "truncated channel table (" + std::to_string(index) + " of " +
                                        std::to_string(wanted) + " entries)");
  }
  // Taken before the other fields because their messages name the channel.
  const std::string name(
      stored_name({reinterpret_cast<const char*>(entry + name_field), name_length}));
  const std::int32_t type = load_i32(entry + type_field);
  const std::int32_t arity = load_i32(entry + arity_field);
  const std::int32_t offset = load_i32(entry + offset_field);

  // Must come before the type is used as an index into data_types::sizes at the end.
  if (!data_types::is_valid(static_cast<data_types::enum_t>(type))) {
    throw zyk_read_error(file_name,
                         channel_label(name) + ": bad data type " + std::to_string(type));
  }
  if (arity < 0) {
    throw zyk_read_error(file_name, channel_label(name) + ": bad arity " + std::to_string(arity));
  }
  // Channels may leave no gap and no overlap: after an entry at offset 0 with 4-byte elements and
  // arity 3, the next must say 12. An arity of 0 leaves the expected offset where it was. As the
  // stored offset has 32 bits, this also bounds the running sum.
  if (offset < 0 || static_cast<std::uint64_t>(offset) != next_offset) {
    throw zyk_read_error(file_name, channel_label(name) + ": offset " + std::to_string(offset) +
                                        ", expected " + std::to_string(next_offset) +
                                        " (channels must follow each other)");
  }
  if (layout.has_channel(name)) {
    throw zyk_read_error(file_name, "duplicate " + channel_label(name));
  }
  const auto code = static_cast<data_types::enum_t>(type);
  layout.add_channel(name, code, static_cast<std::uint64_t>(arity),
                     static_cast<std::uint64_t>(offset));
  // At most 2^31 - 1 + 8 * (2^31 - 1): no overflow.
  return next_offset + data_types::sizes[code] * static_cast<std::uint64_t>(arity);
}

void header_reader::check_record_count(const zyk_file_header& found) const {
  const std::uint64_t size = found.layout.size();
  // Dividing the limit avoids the overflow that multiplying would cause. For records of 16 bytes
  // the largest count is 2^60 - 1, since 2^60 * 16 is already 2^64. A record size of 0 is skipped
  // to avoid dividing by zero, and an unclosed file because its count is only a marker.
  if (!found.unclosed && size > 0 &&
      static_cast<std::uint64_t>(found.count) > std::numeric_limits<std::uint64_t>::max() / size) {
    throw zyk_read_error(file_name, "particle count " + std::to_string(found.count) +
                                        " is too large for records of " + std::to_string(size) +
                                        " bytes");
  }
}

}  // namespace

// Expects the stream at the first header byte and leaves it just after the last table entry. A
// failure in either part throws, so the caller gets no half-filled result.
zyk_file_header read_file_header(std::istream& in, const std::string& file_name,
                                 std::uint64_t file_size, bool allow_unclosed) {
  header_reader reader(in, file_name, file_size);
  zyk_file_header found;
  reader.read_header(found, allow_unclosed);
  reader.read_channel_table(found);
  return found;
}

}  // namespace detail
}  // namespace zykio
