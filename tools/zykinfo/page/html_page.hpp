// zykinfo --html: one self-contained HTML page that shows the particles in 3D (WebGL 2), of
// one file or of every frame of a sequence, which the page plays.
//
// The page is viewer_page.html with two parts filled in:
//
// Metadata, a JSON object:
//   {"file": "out.zyk",                 the file's name (or the sequence's pattern), without
//                                       its folder
//    "count": 1000,                     records in the file (over all frames)
//    "drawable": 998,                   of those, records whose Position is finite as float32
//    "beyond_float32": 1,               of the others, records whose Position is finite but
//                                       does not fit float32 (the rest are not finite)
//    "points": 998,                     records embedded, over all frames (at most max_points)
//    "sequence": false,                 whether the page shows the frames of a sequence
//    "fps": 24,                         frames a second when the page plays
//    "sample": "all",                   "all" when every drawable record is embedded, else
//                                       "even" (one file: an even sample), "ID" (a sequence:
//                                       the particles chosen by their ID channel, the same in
//                                       every frame) or "index" (a sequence without an ID:
//                                       chosen by their index in each file)
//    "channels": [{"name": "Position", "type": "float32", "arity": 3}, ...],   table order,
//                                       of the first file
//    "bounds": {"min": [x, y, z], "max": [x, y, z]},   of the drawable positions of every
//                                       frame, or null
//    "view_axes": [0, 1],               the file's axes (0 x, 1 y, 2 z) that the starting
//                                       view shows to the right and upwards, chosen from
//                                       the bounds as the preview chooses its plane
//                                       (choose_view_axes in drawable_points.hpp)
//    "color": true,                     whether the data holds colours
//    "bytes": 23952,                    of the data
//    "deflated": 9120,                  of the data deflated, as the page holds it
//    "values": [{"name": "Density", "channel": "Density", "type": "float64",
//                "length": false, "min": 0, "max": 1}, ...],
//    "frames": [{"frame": 1,            the frame number, null for one file
//                "file": "out.0001.zyk", "count": 1000, "drawable": 998, "points": 998,
//                "position": 0, "color": 11976, "values": [14972, ...]}, ...]}
//                                       byte offsets of the frame's parts in the data; a
//                                       value's is null when the frame's table lacks its
//                                       channel or component (the frame has no part for it).
//                                       A frame of a sequence whose table is not the first
//                                       frame's also has "channels", its own table, as above
//
// Data, base64 of one block deflated in the zlib format (the browser's DecompressionStream
// inflates it), which the page loads into one vertex buffer, one part after another for each
// frame, each part starting at a multiple of 4: `points` positions as three 16-bit codes
// each, 0 at the low end of "bounds" and 65535 at the high end along each axis (so a
// position is off by at most a 65,535th of the box's side); then, when "color" is true,
// `points` colours as three bytes each (clamped to 0..1, times 255, rounded: as the PNG
// preview draws them; white for a frame without Color); then one 16-bit code per point for
// every value ("values", the colour-by choices: a component, or the length of a vector
// channel; min and max are those of the finite values over all drawable records of every
// frame, so that colours mean the same in every frame; null when there is none): 0 at min
// and 65534 at max (32767 when they are equal), -infinity 0, +infinity 65534, NaN 65535. A
// part of codes holds all their low bytes, then all their high bytes, which deflate packs far
// better than the two interleaved; the page puts them back as little-endian codes.
//
// One file: the embedded records are an even sample (even_sample.hpp) of the drawable ones
// when there are more than max_points, else all of them, in file order. A sequence: the
// particles whose ID is in an ID sample (id_sample.hpp) sized so that all frames together
// hold at most max_points, in file order in each frame. The values are those of the
// channels named in `color_channels` when given ("|Velocity|" names Velocity's length),
// else of every channel of arity 1 and the length of every other vector but Position and
// Color; of the channels of every frame, the first frame's first, then those that later
// frames add, so a channel that only some frames have is offered too.
#ifndef ZYKINFO_HTML_PAGE_HPP
#define ZYKINFO_HTML_PAGE_HPP

#include <zykio/zyk_ifstream.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zykinfo/record_progress.hpp"

namespace zykinfo {

struct html_settings {
  std::string path;                         ///< the page to write
  std::uint64_t max_points = 2500000;       ///< most records embedded, over all frames
  bool color_channels_given = false;        ///< use color_channels, not the default
  std::vector<std::string> color_channels;  ///< channels whose components are embedded
  progress_policy progress;                 ///< when a long read shows a progress line
  std::uint32_t fps = 24;                   ///< frames a second when a sequence plays
};

/// What a page shows: one file (`frames` empty), or the frames of a sequence, `files[i]`
/// being frame `frames[i]`.
struct page_input {
  std::string name;  ///< the file, or the sequence's pattern
  std::vector<std::string> files;
  std::vector<std::int64_t> frames;
};

/// Reads every file's header, then every file twice (bounds and counts, then the records):
/// the second read from memory when the first kept the records of every file (when they
/// take at most 128 MiB) or, for one file beyond that whose records are all drawable, the
/// records its even sample takes; a sequence's frames side by side, one file in pieces
/// (file_pieces.hpp);
/// and writes the page through a temporary file renamed over settings.path when complete.
/// Throws zyk_read_error for a bad file; std::runtime_error when the output is an input,
/// when a file has no "Position" channel of arity 3, when a named colour channel is in no
/// file (the message names the first), when a file changes between the two reads, or when
/// the page cannot be written.
void write_html_page(const page_input& input, zykio::zyk_read_options options,
                     const html_settings& settings);

}  // namespace zykinfo

#endif  // ZYKINFO_HTML_PAGE_HPP
