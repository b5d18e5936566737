// zykinfo --preview: a picture of the particles, to look at an export without a renderer.
//
// The "Position" channel (arity 3) is projected on the plane of the two axes along which the
// positions spread widest (ties go to the earlier axis). Of those two, y is drawn upwards
// when it is one of them; otherwise the earlier axis runs to the right and the later one
// upwards (choose_view_axes, which the 3D page's starting view follows too). Both axes
// share one scale, so shapes keep their proportions: the wider extent spans the picture
// from `margin` pixels (size / 16) to size - 1 - margin, the other is centred. Each
// particle falls on one pixel, so a larger picture shows more detail; a pixel shows the mean
// "Color" of its particles (clamped to 0..1; white when there is no Color channel of arity
// 3) at a brightness that grows with their count, on a dark background (16, 16, 24): see
// density_image.hpp. Positions that are not finite are left out.
//
// Two passes over the file (bounds, then drawing); memory is the picture's sums (16 bytes a
// pixel) plus the reader.
#ifndef ZYKINFO_PREVIEW_HPP
#define ZYKINFO_PREVIEW_HPP

#include <zykio/zyk_ifstream.hpp>

#include <cstdint>
#include <string>

#include "tools/zykinfo/record_progress.hpp"

namespace zykinfo {

/// The background colour of a preview.
inline constexpr unsigned char preview_background[3] = {16, 16, 24};

/// Draws `file` into a size x size PNG at `png_path`, which changes only when the picture is
/// complete (see write_png). Throws zyk_read_error for a bad file, std::runtime_error when
/// there is no "Position" channel of arity 3 or the PNG cannot be written, and the reader's
/// std::logic_error when Position's type cannot be read as double. As `progress` allows,
/// a long run shows a progress line for each pass.
void write_preview(const std::string& file, zykio::zyk_read_options options,
                   const std::string& png_path, std::uint32_t size,
                   const progress_policy& progress);

}  // namespace zykinfo

#endif  // ZYKINFO_PREVIEW_HPP
