/*
 * Draws a particle file in two passes: the first finds the bounds of its finite positions, from
 * which a fixed mapping to pixels is built, and the second sends each finite position with its
 * colour to a density picture, which is then shaded and written as a PNG. Each pass opens its own
 * reader, which fills bound arrays anew for each particle.
 */
#include "preview.hpp"

#include <algorithm>
#include <cmath>

#include "density_image.hpp"
#include "png_writer.hpp"
#include "tools/common/colour_rule.hpp"
#include "tools/zykinfo/drawable_points.hpp"
#include "tools/zykinfo/record_progress.hpp"

namespace zykinfo {
namespace {

// Opens `file` with Position bound to `position`; what is drawn of it.
drawn_channels open_positions(zykio::zyk_ifstream& in, const std::string& file,
                              zykio::zyk_read_options options, double position[3]) {
  in.open(file, options);
  const drawn_channels channels = find_drawn_channels(in.get_layout(), file);
  // The reader writes into the caller's array on each read, so that array must stay alive as long
  // as particles are read.
  in.bind("Position", position, 3);
  return channels;
}

position_bounds find_bounds(const std::string& file, zykio::zyk_read_options options,
                            const progress_policy& policy) {
  zykio::zyk_ifstream in;
  double position[3];
  open_positions(in, file, options, position);
  record_progress progress(policy, in, "measuring");
  position_bounds b;
  while (in.read_next_particle()) {
    if (in.records_read() % 1024 == 0) progress.update();
    if (is_finite_position(position)) b.add(position);
  }
  return b;
}

// Maps a position to a pixel: the chosen axes, one scale, the centring offsets.
struct projection {
  int right = 0;
  int up = 1;
  double scale = 0;
  double offset_right = 0;
  double offset_up = 0;
  double min_right = 0;
  double min_up = 0;
  std::uint32_t size = 0;

  projection(const position_bounds& b, std::uint32_t size) : size(size) {
    if (b.empty) return;
    double extent[3];
    b.half_extent(extent);
    const view_axes axes = choose_view_axes(b);
    right = axes.right;
    up = axes.up;
    const double margin = static_cast<double>(size / 16);
    // For a size of 1024 the margin is 64 and the span 895. Half extents of 2 and 1 then give a
    // scale of 447.5 and offsets of 64 and 287.75, which centres the narrower axis.
    const double span = size - 1 - 2 * margin;
    const double widest = std::max(extent[right], extent[up]);
    // When all positions coincide the scale is 0, and the offsets alone put them in the middle.
    scale = widest > 0 ? span / widest : 0;
    offset_right = margin + (span - extent[right] * scale) / 2;
    offset_up = margin + (span - extent[up] * scale) / 2;
    min_right = b.min[right];
    min_up = b.min[up];
  }

  std::uint32_t to_pixel(double value) const {
    const double rounded = std::round(value);
    // Written as a negation so that NaN ends here too; converting NaN to an integer would be
    // undefined.
    if (!(rounded > 0)) return 0;
    return static_cast<std::uint32_t>(std::clamp(rounded, 0.0, size - 1.0));
  }
  std::uint32_t x(const double position[3]) const {
    // Halving before subtracting keeps the difference of two huge values of opposite sign finite;
    // the scale comes from half extents to match.
    return to_pixel(offset_right + (position[right] / 2 - min_right / 2) * scale);
  }
  std::uint32_t y(const double position[3]) const {
    // Row 0 is the top of the picture, so a height of 64 in a picture of 1024 becomes row 959.
    return size - 1 - to_pixel(offset_up + (position[up] / 2 - min_up / 2) * scale);
  }
};

}  // namespace

void write_preview(const std::string& file, zykio::zyk_read_options options,
                   const std::string& png_path, std::uint32_t size, const progress_policy& policy) {
  const projection project(find_bounds(file, options, policy), size);

  zykio::zyk_ifstream in;
  double position[3];
  const drawn_channels channels = open_positions(in, file, options, position);
  double colour[4] = {1, 1, 1, 1};  // an alpha is read and not drawn
  // Left unbound, the array keeps its ones for every particle.
  if (channels.has_color) in.bind(zyktools::colour_channel, colour, channels.color_arity);

  density_image image(size, size);
  record_progress progress(policy, in, "drawing");
  while (in.read_next_particle()) {
    if (in.records_read() % 1024 == 0) progress.update();
    if (!is_finite_position(position)) continue;
    const double scale = channels.color_scale;
    const unsigned char rgb[3] = {zyktools::colour_byte(colour[0] * scale),
                                  zyktools::colour_byte(colour[1] * scale),
                                  zyktools::colour_byte(colour[2] * scale)};
    image.add(project.x(position), project.y(position), rgb);
  }
  progress.clear();
  write_png(png_path, image.shade(preview_background));
}

}  // namespace zykinfo
