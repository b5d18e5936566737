/*
 * Settles which channels, positions and axes are drawn. Positions that pass one of the finite
 * tests are gathered into bounds, whose half extents then choose the plane of the view.
 */
#include "drawable_points.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "tools/common/colour_rule.hpp"

namespace zykinfo {

drawn_channels find_drawn_channels(const zykio::zyk_layout& layout, const std::string& file) {
  auto has_vector = [&layout](const char* name) {
    return layout.has_channel(name) && layout.get_channel(name).arity == 3;
  };
  if (!has_vector("Position")) {
    throw std::runtime_error(file + ": no \"Position\" channel of arity 3 to draw");
  }
  drawn_channels channels;
  const char* colour = zyktools::colour_channel;
  if (layout.has_channel(colour)) {
    const zykio::zyk_channel& c = layout.get_channel(colour);
    const double full = zyktools::colour_full(colour, c.type, c.arity);
    // A full value of 0 means the rule takes this channel for no colour, and it must not reach the
    // division below.
    if (full != 0) {
      channels.has_color = true;
      channels.color_arity = c.arity;
      channels.color_scale = 1 / full;
    }
  }
  return channels;
}

bool is_finite_position(const double p[3]) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// Tested as doubles, before any narrowing: 1e39 is finite here but beyond FLT_MAX, so it is
// refused.
bool is_finite_float32_position(const double p[3]) {
  if (!is_finite_position(p)) return false;
  return std::fabs(p[0]) <= FLT_MAX && std::fabs(p[1]) <= FLT_MAX && std::fabs(p[2]) <= FLT_MAX;
}

void position_bounds::add(const double p[3]) {
  for (int k = 0; k < 3; ++k) {
    // The first position replaces the initial zeros; otherwise a lone point at 5 would get the
    // bounds 0 to 5.
    min[k] = empty ? p[k] : std::min(min[k], p[k]);
    max[k] = empty ? p[k] : std::max(max[k], p[k]);
  }
  empty = false;
}

void position_bounds::half_extent(double extent[3]) const {
  // With bounds of -1e308 and 1e308, max - min would overflow to infinity, while the halves give
  // 1e308.
  for (int k = 0; k < 3; ++k) extent[k] = max[k] / 2 - min[k] / 2;
}

view_axes choose_view_axes(const position_bounds& bounds) {
  double extent[3];
  bounds.half_extent(extent);
  int order[3] = {0, 1, 2};
  // Stability keeps equal extents in x, y, z order, so empty bounds, all zeros, choose x and y.
  std::stable_sort(order, order + 3, [&](int a, int c) { return extent[a] > extent[c]; });
  const int first = std::min(order[0], order[1]);
  const int second = std::max(order[0], order[1]);
  view_axes axes;
  // Extents 1, 5, 3 pick y and z: y goes up and z right. Extents 4, 1, 3 pick x and z: x right, z
  // up.
  if (first == 1) {
    axes.right = second;
    axes.up = 1;
  } else {
    axes.right = first;
    axes.up = second;
  }
  return axes;
}

}  // namespace zykinfo
