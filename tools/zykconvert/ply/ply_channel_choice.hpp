// zykconvert: the channel table of a PLY file's vertex properties, and where each property's
// value goes in a record: from the header's "zyk channel" comments when they describe the
// properties exactly, else by grouping the properties (see ply_reader.hpp for the rules).
#ifndef ZYKCONVERT_PLY_CHANNEL_CHOICE_HPP
#define ZYKCONVERT_PLY_CHANNEL_CHOICE_HPP

#include <optional>
#include <string>
#include <vector>

#include "ply_header.hpp"
#include "tools/zykconvert/channel_table.hpp"

namespace zykconvert {

/// The table that the split "zyk channel" comment lines describe, when the vertex
/// properties are exactly those the writer writes for it; nothing otherwise.
std::optional<channel_table> table_from_comments(
    const std::vector<std::vector<std::string>>& table_lines, const ply_element& vertex,
    const std::string& file_name);

/// Points each vertex property at its channel element of `table`, a table that
/// table_from_comments gave (or one of its channels widened to float32): float16 channels
/// are stored through a check of each value, our viewers' red green blue are skipped.
void place_comment_channels(ply_element& vertex, const channel_table& table,
                            const std::string& file_name);

/// The table that grouping the vertex properties gives, each property pointed at its place.
/// Throws conversion_error "<file>: no x y z vertex properties", and for a channel name
/// longer than a ZYK name or one given twice.
channel_table group_properties(ply_element& vertex, const std::string& file_name);

}  // namespace zykconvert

#endif  // ZYKCONVERT_PLY_CHANNEL_CHOICE_HPP
