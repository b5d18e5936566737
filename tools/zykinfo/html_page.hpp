// zykinfo --html: one self-contained HTML page that shows the particles in 3D (WebGL 2).
//
// The page is viewer_page.html with two parts filled in:
//
// Metadata, a JSON object:
//   {"file": "out.zyk",                 the file's name, without its folder
//    "count": 1000,                     records in the file
//    "drawable": 998,                   of those, records whose Position is finite as float32
//    "beyond_float32": 1,               of the others, records whose Position is finite but
//                                       does not fit float32 (the rest are not finite)
//    "points": 998,                     records embedded: min(drawable, max_points)
//    "channels": [{"name": "Position", "type": "float32", "arity": 3}, ...],   table order
//    "bounds": {"min": [x, y, z], "max": [x, y, z]},   of the drawable positions, or null
//    "view_axes": [0, 1],               the file's axes (0 x, 1 y, 2 z) that the starting
//                                       view shows to the right and upwards, chosen from
//                                       the bounds as the preview chooses its plane
//                                       (choose_view_axes in drawable_points.hpp)
//    "layout": {"position": 0, "color": 11976, "bytes": 23952},   byte offsets in the data
//    "values": [{"name": "Density", "channel": "Density", "type": "float64",
//                "min": 0, "max": 1, "offset": 14972}, ...]}
//
// Data, base64 of one little-endian block that the page loads into one vertex buffer:
// `points` positions as three float32 each; then, when there is a "Color" channel of arity 3,
// `points` colours as three bytes each (clamped to 0..1, times 255, rounded: as the PNG
// preview draws them), "color" null otherwise; then, each starting at a multiple of 4, one
// float32 per point for every value component ("values", the colour-by choices; min and max
// are those of the finite values over all drawable records, null when there is none).
//
// The embedded records are an even sample (even_sample.hpp) of the drawable ones when there
// are more than max_points, else all of them, in file order. The value components are those
// of the channels named in `color_channels` when given, else of every channel of arity 1.
#ifndef ZYKINFO_HTML_PAGE_HPP
#define ZYKINFO_HTML_PAGE_HPP

#include <zykio/zyk_ifstream.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "record_progress.hpp"

namespace zykinfo {

struct html_settings {
  std::string path;                         ///< the page to write
  std::uint64_t max_points = 1000000;       ///< most records embedded
  bool color_channels_given = false;        ///< use color_channels, not the default
  std::vector<std::string> color_channels;  ///< channels whose components are embedded
  progress_policy progress;                 ///< when a long read shows a progress line
};

/// Reads `file` twice (bounds and counts, then the records) and writes the page through a
/// temporary file renamed over settings.path when complete. Throws zyk_read_error for a bad
/// file; std::runtime_error when the output is the input, when there is no "Position"
/// channel of arity 3, when a named colour channel does not exist, when the file changes
/// between the two reads, or when the page cannot be written.
void write_html_page(const std::string& file, zykio::zyk_read_options options,
                     const html_settings& settings);

}  // namespace zykinfo

#endif  // ZYKINFO_HTML_PAGE_HPP
