// zykconvert: the PLY vocabulary the converter reads and writes.
//
// A PLY file is a text header ("ply", "format ...", "element NAME COUNT",
// "property TYPE NAME", "property list COUNT_TYPE ITEM_TYPE NAME", "comment ...",
// "end_header") and the elements' data, in ASCII or binary (either byte order). Only the
// element "vertex" carries points.
//
// Records as vertex properties (what the writer writes, and what the reader recognises):
//   Position of arity 3       -> x y z
//   a channel of arity 1      -> its name                          Density
//   arity 2, 3 or 4           -> <name>_x <name>_y [<name>_z [<name>_w]]  Velocity_x ...
//   any other arity           -> <name>_0 <name>_1 ...
//   Color of arity 3          -> also uchar red green blue (0..1 scaled to 0..255), for viewers
// One comment line per channel, "comment zyk channel <name> <type> <arity>", keeps the ZYK
// table: a reader that finds the properties these lines describe restores the table
// exactly (float16 channels included, which PLY stores as float).
//
// Types: each ZYK type goes to the PLY type that holds every value: int8 char, uint8 uchar,
// int16 short, uint16 ushort, int32 int, uint32 uint, float32 float, float64 double, and
// float16 float (exact widening). PLY has no 64-bit integers: int64 and uint64 channels
// cannot be written.
#ifndef ZYKCONVERT_PLY_FORMAT_HPP
#define ZYKCONVERT_PLY_FORMAT_HPP

#include <zykio/data_types.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tools/zykconvert/channel_table.hpp"

namespace zykconvert {

/// PLY's scalar types.
enum class ply_type { int8, uint8, int16, uint16, int32, uint32, float32, float64 };

/// "char", "uchar", ... "double": the names the writer uses.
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

/// One scalar property of the vertex element.
struct ply_property {
  std::string name;
  ply_type type;
  bool operator==(const ply_property& other) const {
    return name == other.name && type == other.type;
  }
};

/// The vertex properties written for a table, in order (see the top of this header).
/// Throws conversion_error naming `file` and the channel when a channel has no exact PLY
/// type, a name cannot be a property name, Position is missing or not of arity 3, or two
/// properties would share a name.
std::vector<ply_property> vertex_properties(const channel_table& table, const std::string& file);

/// The comment that starts each table line: "zyk channel".
inline constexpr const char* table_comment = "zyk channel";

}  // namespace zykconvert

#endif  // ZYKCONVERT_PLY_FORMAT_HPP
