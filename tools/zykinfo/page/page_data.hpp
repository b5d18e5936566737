// zykinfo --html: the layout of the page's data, one block per file: positions as three
// little-endian float32 each, then colours (when the page has them) as three bytes each,
// then one float32 per point for every value, each part starting at a multiple of 4.
#ifndef ZYKINFO_PAGE_DATA_HPP
#define ZYKINFO_PAGE_DATA_HPP

#include <cfloat>
#include <limits>
#include <vector>

#include "frame_part.hpp"

namespace zykinfo {

/// The sampled records of one file, in file order, before they join the page's data.
struct frame_points {
  std::vector<float> positions;
  std::vector<unsigned char> colours;
  std::vector<std::vector<float>> values;
};

/// Appends one file's block to `data`; notes its point count and offsets in `frame`.
void append_block(std::vector<unsigned char>& data, frame_part& frame, const frame_points& points,
                  bool page_has_color);

/// The value as float32, out-of-range values as infinities (a plain cast would be undefined).
inline float to_float(double value) {
  if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

}  // namespace zykinfo

#endif  // ZYKINFO_PAGE_DATA_HPP
