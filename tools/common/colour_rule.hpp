// Tools: the colour rule, one for every consumer (zykinfo's preview and page, zykconvert's
// PLY and VDB sides; the Blender add-on holds the same rule in python/zykio/_channels.py).
//
// A channel is a colour when it is named "Color", has 3 or 4 components (red, green, blue,
// then alpha) and is of a colour type: float16, float32 or float64 hold 0..1 as they are,
// uint8 holds 0..255 (value / 255) and uint16 0..65535 (value / 65535). Any other type or
// arity is an ordinary channel. What each consumer does with the fourth component is said
// where it draws or writes the colour; none takes it for Opacity.
#ifndef ZYKTOOLS_COLOUR_RULE_HPP
#define ZYKTOOLS_COLOUR_RULE_HPP

#include <zykio/data_types.hpp>

#include <cmath>
#include <cstdint>
#include <string>

namespace zyktools {

/// The ZYK name of the colour channel.
inline constexpr const char* colour_channel = "Color";

/// A type a colour may have and the stored value that stands for 1.
struct colour_type {
  zykio::data_types::enum_t type;
  double full;
};

inline constexpr colour_type colour_types[] = {
    {zykio::data_types::float16, 1},    {zykio::data_types::float32, 1},
    {zykio::data_types::float64, 1},    {zykio::data_types::uint8, 255},
    {zykio::data_types::uint16, 65535},
};

inline constexpr std::uint64_t colour_arities[] = {3, 4};

/// The value standing for 1 in a colour channel of this name, type and arity: 1 for the
/// float types, 255 for uint8, 65535 for uint16; 0 when the channel is no colour.
double colour_full(const std::string& name, zykio::data_types::enum_t type, std::uint64_t arity);

/// Whether the channel is a colour.
inline bool is_colour(const std::string& name, zykio::data_types::enum_t type,
                      std::uint64_t arity) {
  return colour_full(name, type, arity) != 0;
}

/// A colour component of 0..1 as a byte: clamped to 0..1 (NaN as 0), times 255, rounded half
/// away from zero (0.5 is 128).
inline unsigned char colour_byte(double value) {
  if (!(value > 0)) return 0;  // NaN too
  if (value >= 1) return 255;
  return static_cast<unsigned char>(std::lround(value * 255));
}

}  // namespace zyktools

#endif  // ZYKTOOLS_COLOUR_RULE_HPP
