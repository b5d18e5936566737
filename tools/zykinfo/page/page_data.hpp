// zykinfo --html: the layout of the page's data, one block per file: positions as three
// uint16 codes each (over the page's bounds), then colours (when the page has them) as three
// bytes each, then one uint16 code per point for every value (over its range), each part
// starting at a multiple of 4. A part of codes holds their low bytes, then their high bytes
// (the page puts them back together, little-endian). The page holds the whole data deflated.
#ifndef ZYKINFO_PAGE_DATA_HPP
#define ZYKINFO_PAGE_DATA_HPP

#include <cstdint>
#include <vector>

#include "frame_part.hpp"
#include "tools/zykinfo/drawable_points.hpp"
#include "value_choice.hpp"

namespace zykinfo {

/// The sampled records of one file, in file order, as their codes (page_quantiser), before
/// they join the page's data.
struct frame_points {
  std::vector<std::uint16_t> positions;
  std::vector<unsigned char> colours;
  std::vector<std::vector<std::uint16_t>> values;
};

/// How positions and values become 16-bit codes: a position's component is 0 at the low end
/// of the bounds and 65535 at the high end; a finite value is 0 at its range's low end and
/// 65534 at its high end (32767 when the range is one number), -infinity 0, +infinity 65534,
/// NaN 65535.
class page_quantiser {
 public:
  page_quantiser(const position_bounds& bounds, const std::vector<value_choice>& values);
  std::uint16_t position(double p, int axis) const;
  std::uint16_t value(double v, std::size_t which) const;

 private:
  double low_[3] = {0, 0, 0};
  double size_[3] = {0, 0, 0};
  std::vector<double> value_low_, value_size_;
};

/// Appends one file's block to `data`; notes its point count and offsets in `frame`.
void append_block(std::vector<unsigned char>& data, frame_part& frame, const frame_points& points,
                  bool page_has_color);

/// Notes in `frame` the offsets of a block of `points` points, laid out as append_block lays
/// them out, and returns its bytes: a block that pieces of points fill in (store_piece).
std::uint64_t lay_out_block(frame_part& frame, std::uint64_t points, bool page_has_color);

/// Bytes of a block, from `offset` on.
struct block_range {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

/// Stores the codes of `piece`, the points from `first` on, in the block at `block` that
/// lay_out_block laid out for `frame`, and returns the runs of bytes written, in no order.
/// The padding is left as it is (zero).
std::vector<block_range> store_piece(unsigned char* block, const frame_part& frame,
                                     const frame_points& piece, std::uint64_t first,
                                     bool page_has_color);

/// Moves the offsets that append_block noted in `frame` on by `by` bytes.
void move_block(frame_part& frame, std::uint64_t by);

}  // namespace zykinfo

#endif  // ZYKINFO_PAGE_DATA_HPP
