// zykinfo: what the preview and the page draw, decided once for both: the channels drawn,
// which positions are drawn, their bounds and the axes of the view.
#ifndef ZYKINFO_DRAWABLE_POINTS_HPP
#define ZYKINFO_DRAWABLE_POINTS_HPP

#include <zykio/zyk_layout.hpp>

#include <cstdint>
#include <string>

namespace zykinfo {

/// The channels drawn: "Position" of arity 3, which a file must have, and the colour when
/// there is one (the colour rule of tools/common/colour_rule.hpp: a "Color" of arity 3 or 4;
/// its red, green and blue are drawn, an alpha is not).
struct drawn_channels {
  bool has_color = false;
  std::uint64_t color_arity = 3;
  /// What a Color value is multiplied by to give 0..1: 1 for the float types, 1/255 for
  /// uint8, 1/65535 for uint16.
  double color_scale = 1;
};

/// The channels of `layout` that are drawn. Throws std::runtime_error
/// "<file>: no "Position" channel of arity 3 to draw" when it has none.
drawn_channels find_drawn_channels(const zykio::zyk_layout& layout, const std::string& file);

/// A position the preview draws: all three coordinates finite.
bool is_finite_position(const double p[3]);

/// A position the page draws: all three coordinates finite as float32, the type the page
/// holds them in.
bool is_finite_float32_position(const double p[3]);

/// The bounds of the positions drawn.
struct position_bounds {
  double min[3] = {0, 0, 0};
  double max[3] = {0, 0, 0};
  bool empty = true;

  void add(const double p[3]);
  /// Half of max - min on each axis (halves, so that the extent of any finite positions is
  /// finite too); zeros when empty.
  void half_extent(double extent[3]) const;
};

/// The file's axes (0 x, 1 y, 2 z) that a view shows to the right and upwards: the plane of
/// the two axes along which the positions spread widest (ties to the earlier axis), y up
/// when it is one of them, else the earlier axis to the right and the later up.
struct view_axes {
  int right = 0;
  int up = 1;
};

view_axes choose_view_axes(const position_bounds& bounds);

}  // namespace zykinfo

#endif  // ZYKINFO_DRAWABLE_POINTS_HPP
