// zykconvert: the PLY vocabulary the converter reads and writes.
//
// A PLY file is a text header ("ply", "format ...", "element NAME COUNT",
// "property TYPE NAME", "property list COUNT_TYPE ITEM_TYPE NAME", "comment ...",
// "end_header") and the elements' data, in ASCII or binary (either byte order). Only the
// element "vertex" carries points.
//
// Records as vertex properties (what the writer writes, and what the reader recognises):
//   Position of arity 3       -> x y z
//   Normal of arity 3         -> nx ny nz
//   UV of arity 2             -> u v
//   Opacity of arity 1        -> alpha
//   Color uint8[3]            -> red green blue
//   a channel of arity 1      -> its name                          Density
//   arity 2, 3 or 4           -> <name>_x <name>_y [<name>_z [<name>_w]]  Velocity_x ...
//   any other arity           -> <name>_0 <name>_1 ...
//   any other colour (the colour rule, tools/common/colour_rule.hpp: a Color of arity 3 or
//   4, float, uint8 or uint16) -> Color_x Color_y Color_z [Color_w], and after them also
//                                uint8 red green blue of its first three components (0..1
//                                as 0..255) for viewers, unless another channel already owns
//                                one of those names; an alpha is not copied
// The well-known names come from tools/common/well_known_channels.hpp. These are the names
// other programs use, so what they write reads as these channels and
// what we write reads back as the same table. One comment line per channel, "comment zyk
// channel <name> <type> <arity>", keeps the ZYK table: a reader that finds the properties
// these lines describe restores the table exactly (float16 channels included, which PLY
// stores as float32).
//
// Types: each ZYK type goes to the PLY type that holds every value, written with the sized
// names (int8 uint8 int16 uint16 int32 uint32 float32), which every reader tried takes and
// some take only (one reads "uchar" as signed and knows no "ushort" or "char"; another skips
// "ushort"), except float64, written "double": that same reader knows no "float64", and
// every reader takes "double". float16 goes to float32 (exact widening). PLY has no 64-bit
// integers: int64 and uint64 channels cannot be written. The reader takes the classic names
// (char uchar short ushort int uint float double) as well.
//
// Limits, the same for the writer and the reader, so that the writer never writes a file
// the reader refuses: at most max_properties properties in the vertex element and a header
// of at most max_header_size bytes.
#ifndef ZYKCONVERT_PLY_FORMAT_HPP
#define ZYKCONVERT_PLY_FORMAT_HPP

#include <zykio/data_types.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/zykconvert/channel_table.hpp"

namespace zykconvert {

/// PLY's scalar types.
enum class ply_type { int8, uint8, int16, uint16, int32, uint32, float32, float64 };

/// "int8", "uint8", ... "float32", "double": the names the writer uses.
const char* ply_type_name(ply_type type);

/// Bytes of one value.
std::size_t ply_type_size(ply_type type);

/// The ZYK type of the same values (char -> int8, ..., double -> float64).
zykio::data_types::enum_t zyk_type_of(ply_type type);

/// A type name of the header: the classic names and the sized ones (int8, uint8, ...,
/// float32, float64). Nothing for any other text.
std::optional<ply_type> parse_ply_type(const std::string& text);

/// The PLY type that holds every value of a ZYK type exactly; nothing for int64 and uint64.
std::optional<ply_type> ply_type_for(zykio::data_types::enum_t type);

/// Largest PLY header written or read, in bytes.
inline constexpr std::size_t max_header_size = std::size_t{1} << 20;
/// Largest number of properties of one element written or read.
inline constexpr std::size_t max_properties = 65536;

/// One scalar property of the vertex element and the channel element it holds.
struct ply_property {
  std::string name;
  ply_type type;
  std::size_t channel = 0;      ///< index in the table
  std::uint64_t component = 0;  ///< element of the channel
  bool viewer_copy = false;     ///< red green blue of a Color of another type: derived bytes
};

/// The vertex properties written for a table, in order (see the top of this header).
/// Throws conversion_error naming `file` and the channel when a channel has no exact PLY
/// type, a name cannot be a property name, Position is missing or not of arity 3, two
/// properties would share a name, or the properties would be more than max_properties.
std::vector<ply_property> vertex_properties(const channel_table& table, const std::string& file);

/// A channel that other programs write as properties of these names, in this order.
struct named_properties {
  const char* channel;
  std::vector<const char*> properties;
};

/// The names the reader turns into channels when no table comment describes the file:
/// those the writer writes (see the top), then other programs' spellings (s t for UV,
/// normal_x normal_y normal_z for Normal, velocity_x velocity_y velocity_z, vx vy vz and
/// velocity_0 velocity_1 velocity_2 for Velocity, id for ID), each only while its channel
/// is not taken.
const std::vector<named_properties>& usual_property_names();

/// The comment that starts each table line: "zyk channel".
inline constexpr const char* table_comment = "zyk channel";

}  // namespace zykconvert

#endif  // ZYKCONVERT_PLY_FORMAT_HPP
