// zykio/zyk_format.hpp: the ZYK file, byte by byte. Writer and reader both take it from here.
//
// Every integer is little-endian, signed ones two's complement; the four sections follow
// each other with no gaps or padding.
//
//   Header, 56 bytes at offset 0
//     0   8  magic number        C0 5A 59 4B 0D 0A 1A 0A
//     8   4  header length       56
//    12  32  signature           "Compressed Particle Stream", then 6 zero bytes
//    44   4  version             1
//    48   8  particle count      -1 while the file is written; the record count once closed
//
//   Channel table prefix, 12 bytes at offset 56
//    56   4  reserved            4
//    60   4  channel count N
//    64   4  entry length        44
//
//   Channel entry i, 44 bytes at offset 68 + 44 * i, in the order channels were bound
//     0  32  name                the name's bytes, zero-padded; a name of 32 bytes or more
//                                keeps its first 32 and has no terminating zero; a reader
//                                takes the bytes up to the first zero (stored_name below)
//    32   4  data type           the code of data_types::enum_t, 0 to 10
//    36   4  arity               elements per particle
//    40   4  offset              byte offset of the channel within a record
//
//   Body, at offset 68 + 44 * N to the end of the file
//     one zlib stream (level -1, 15-bit window, memory level 8, default strategy)
//     that inflates to count * R bytes: the records back to back, R being the sum
//     of element size * arity over the channels. Nothing follows the stream.
//
// Worked example: a float32 channel of arity 3 bound before a uint16 channel of
// arity 1. N = 2; the entries lie at 68 and 112 with record offsets 0 and 12;
// R = 14; the body starts at 156. The export command's five channels (Position,
// Color, Velocity, Density, ID) put the body at 288, with 34-byte records.
//
// Field offsets below are counted from the start of their section: the header's from the
// start of the file, the prefix's from offset 56, an entry's from the start of the entry.
#ifndef ZYKIO_ZYK_FORMAT_HPP
#define ZYKIO_ZYK_FORMAT_HPP

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zykio {
namespace zyk_format {

// -- header --
inline constexpr std::size_t magic_field = 0;
inline constexpr std::size_t header_length_field = 8;
inline constexpr std::size_t signature_field = 12;
inline constexpr std::size_t version_field = 44;
inline constexpr std::size_t count_field = 48;
inline constexpr std::size_t header_length = 56;

inline constexpr std::size_t magic_length = 8;
/// The bytes at offsets 0 to 7.
inline constexpr unsigned char magic[magic_length] = {0xC0, 0x5A, 0x59, 0x4B,
                                                      0x0D, 0x0A, 0x1A, 0x0A};

inline constexpr std::size_t signature_length = 32;
/// The signature text, zero-padded: its first signature_length bytes are the field.
inline constexpr char signature[signature_length + 1] = "Compressed Particle Stream";

inline constexpr std::int32_t version = 1;
/// The particle count of a file whose writer has not closed it.
inline constexpr std::int64_t unclosed_count = -1;

// -- channel table prefix, at offset header_length --
inline constexpr std::size_t reserved_field = 0;
inline constexpr std::size_t channel_count_field = 4;
inline constexpr std::size_t entry_length_field = 8;
inline constexpr std::size_t prefix_length = 12;

inline constexpr std::int32_t reserved = 4;

// -- channel entries, from offset table_offset --
inline constexpr std::size_t table_offset = header_length + prefix_length;

inline constexpr std::size_t name_field = 0;
inline constexpr std::size_t type_field = 32;
inline constexpr std::size_t arity_field = 36;
inline constexpr std::size_t offset_field = 40;
inline constexpr std::size_t entry_length = 44;

inline constexpr std::size_t name_length = 32;

/// What a channel's name field holds of its name: the first name_length bytes, zero bytes
/// included (the writer zero-pads the rest of the field).
constexpr std::string_view name_field_bytes(std::string_view name) {
  return name.substr(0, name_length);
}

/// The name a reader finds for a channel named `name`: its field's bytes up to the first
/// zero byte. Two names with one stored name cannot both be in a file's table.
constexpr std::string_view stored_name(std::string_view name) {
  const std::string_view field = name_field_bytes(name);
  return field.substr(0, field.find('\0'));
}

/// Largest value of a channel count, arity or offset field (signed 32-bit); the writer also
/// keeps a record to this many bytes, so that the offset after the last channel fits too.
inline constexpr std::uint64_t max_field_value = 0x7FFFFFFF;

/// File offset of the body of a file with `channels` channels.
constexpr std::uint64_t body_offset(std::uint64_t channels) {
  return table_offset + entry_length * channels;
}

static_assert(table_offset == 68 && body_offset(2) == 156 && body_offset(5) == 288,
              "the worked example above");

}  // namespace zyk_format
}  // namespace zykio

#endif  // ZYKIO_ZYK_FORMAT_HPP
