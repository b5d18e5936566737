// Tools: the well-known channels, once for every tool: each with the export's type where the
// export writes it, and its names in PLY, in OpenVDB Points and in Blender. The Python package
// holds the same table (python/zykio/_channels.py); a test compares the two.
//
// The direction rule: Position, Velocity and Normal turn with the positions (under any of
// their names: x y z, nx ny nz, P, v, N, velocity ...). Position and Velocity are lengths
// and take a scale too; Normal is a unit direction and keeps its length.
//
// The colour rule is beside this table, in colour_rule.hpp.
#ifndef ZYKTOOLS_WELL_KNOWN_CHANNELS_HPP
#define ZYKTOOLS_WELL_KNOWN_CHANNELS_HPP

#include <zykio/data_types.hpp>

#include <cstdint>
#include <string>

namespace zyktools {

/// How a channel moves when the positions are turned (the direction rule).
enum class turning {
  none,    ///< a value, not a direction
  scaled,  ///< turns, and scales with the positions (Position, Velocity)
  unit,    ///< turns and keeps its length (Normal)
};

/// PLY property names of one channel, nullptr after the last (none at all: the generic
/// <name>_x ... properties).
using ply_names = const char* [4];

/// Other programs' spellings of one channel's PLY properties, read (never written), in the
/// order they are tried; an empty list after the last.
using ply_spellings = ply_names[3];

struct well_known_channel {
  const char* name;                ///< the ZYK name
  std::uint64_t arity;             ///< the arity its other names stand for
  bool exported;                   ///< whether the export writes it
  zykio::data_types::enum_t type;  ///< the export's type (when exported)
  ply_names ply;                   ///< the properties written and read first
  ply_spellings ply_also;          ///< other programs' spellings, read (never written)
  const char* vdb;                 ///< VDB's attribute name; nullptr: keeps its name
  const char* blender;             ///< Blender's attribute name; nullptr: keeps its name
  const char* blender_type;        ///< the Blender attribute type it takes that name as;
                                   ///< nullptr: any
  turning turns;
};

inline constexpr well_known_channel well_known_channels[] = {
    {"Position",
     3,
     true,
     zykio::data_types::float32,
     {"x", "y", "z"},
     {},
     "P",
     "position",
     "FLOAT_VECTOR",
     turning::scaled},
    {"Color",
     3,
     true,
     zykio::data_types::float16,
     {"red", "green", "blue"},
     {},
     "Cd",
     "Color",
     "FLOAT_COLOR",
     turning::none},
    {"Velocity",
     3,
     true,
     zykio::data_types::float16,
     {},
     {{"velocity_x", "velocity_y", "velocity_z"},
      {"vx", "vy", "vz"},
      {"velocity_0", "velocity_1", "velocity_2"}},
     "v",
     "velocity",
     "FLOAT_VECTOR",
     turning::scaled},
    {"Density",
     1,
     true,
     zykio::data_types::float64,
     {},
     {},
     "density",
     "density",
     nullptr,
     turning::none},
    {"ID", 1, true, zykio::data_types::uint16, {}, {{"id"}}, "id", "id", "INT", turning::none},
    {"Normal",
     3,
     false,
     zykio::data_types::float32,
     {"nx", "ny", "nz"},
     {{"normal_x", "normal_y", "normal_z"}},
     "N",
     nullptr,
     nullptr,
     turning::unit},
    {"Opacity",
     1,
     false,
     zykio::data_types::float32,
     {"alpha"},
     {},
     nullptr,
     nullptr,
     nullptr,
     turning::none},
    {"UV",
     2,
     false,
     zykio::data_types::float32,
     {"u", "v"},
     {{"s", "t"}},
     nullptr,
     nullptr,
     nullptr,
     turning::none},
};

/// The row of a ZYK channel name; nullptr for a name that is no well-known channel.
const well_known_channel* find_well_known(const std::string& name);

/// The row whose VDB attribute name is `attribute`; nullptr for none.
const well_known_channel* find_by_vdb_name(const std::string& attribute);

/// How a channel of this name moves with the positions.
turning turning_of(const std::string& name);

}  // namespace zyktools

#endif  // ZYKTOOLS_WELL_KNOWN_CHANNELS_HPP
