/*
 * Turns sampled points into the bytes of a page block and keeps the offsets of its parts. The
 * quantiser maps doubles to 16-bit codes, which then reach a block in one of two ways. Either
 * append_block grows a vector by a whole block, or lay_out_block fixes the offsets first and
 * store_piece fills the block in piece by piece. Both ways must give the same order, plane split
 * and padding, so a change to one belongs in the other too.
 */
#include "page_data.hpp"

#include <algorithm>
#include <cmath>

namespace zykinfo {
namespace {

constexpr double position_steps = 65535;
// One step fewer than for positions keeps 65535 free to mean NaN.
constexpr double value_steps = 65534;
constexpr std::uint16_t nan_code = 65535;

// `t` in 0..1 (clamped) as a code of 0..steps.
std::uint16_t code_of(double t, double steps) {
  // Clamping comes before the cast, as converting a double outside the range of uint16 is
  // undefined. With 65535 steps, 0.5 gives 32767.5 + 0.5, so code 32768.
  return static_cast<std::uint16_t>(std::min(std::max(t, 0.0), 1.0) * steps + 0.5);  // rounded
}

// The codes' low bytes, then their high bytes: deflate finds far more repeats in the high
// bytes alone (a slowly changing value, an ID counting up) than in the two interleaved.
void store_planes(std::vector<unsigned char>& data, const std::vector<std::uint16_t>& codes) {
  const std::size_t n = codes.size();
  data.resize(data.size() + 2 * n);
  // Pointers are taken only after the resize, which may move the buffer.
  unsigned char* low = data.data() + data.size() - 2 * n;
  unsigned char* high = low + n;
  for (std::size_t i = 0; i < n; ++i) {
    low[i] = static_cast<unsigned char>(codes[i]);
    high[i] = static_cast<unsigned char>(codes[i] >> 8);
  }
}

void pad_to_4(std::vector<unsigned char>& data) {
  while (data.size() % 4 != 0) data.push_back(0);
}

// Same rounding as pad_to_4, on a size alone: 30 gives 32, and 32 stays 32.
std::uint64_t padded_to_4(std::uint64_t size) {
  return (size + 3) / 4 * 4;
}

// The codes of a piece into a part of `count` codes at `part` of the block, from code
// `first` on; notes the two runs of bytes written in `written`.
void store_plane_piece(unsigned char* block, std::uint64_t part, std::uint64_t count,
                       std::uint64_t first, const std::vector<std::uint16_t>& codes,
                       std::vector<block_range>& written) {
  // `count` is the length of the whole part, not of this piece, since the high plane starts after
  // all the low bytes. With count 6, first 3 and three codes, bytes 3 to 5 and 9 to 11 of the part
  // are written, so pieces covering different points never touch the same byte.
  unsigned char* low = block + part + first;
  unsigned char* high = block + part + count + first;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    low[i] = static_cast<unsigned char>(codes[i]);
    high[i] = static_cast<unsigned char>(codes[i] >> 8);
  }
  written.push_back({part + first, codes.size()});
  written.push_back({part + count + first, codes.size()});
}

}  // namespace

page_quantiser::page_quantiser(const position_bounds& bounds,
                               const std::vector<value_choice>& values) {
  // Without bounds the sizes stay 0, and position() then answers 0 for each axis.
  if (!bounds.empty) {
    for (int k = 0; k < 3; ++k) {
      low_[k] = bounds.min[k];
      size_[k] = bounds.max[k] - bounds.min[k];
    }
  }
  for (const value_choice& v : values) {
    const bool range = v.max > v.min;  // false too when no finite value was seen
    value_low_.push_back(range ? v.min : 0);
    value_size_.push_back(range ? v.max - v.min : 0);
  }
}

std::uint16_t page_quantiser::position(double p, int axis) const {
  // A flat axis has size 0; code 0 stands for its single coordinate and the division by zero is
  // avoided.
  return size_[axis] > 0 ? code_of((p - low_[axis]) / size_[axis], position_steps) : 0;
}

std::uint16_t page_quantiser::value(double v, std::size_t which) const {
  if (std::isnan(v)) return nan_code;
  // Infinities are settled before the range is looked at, so they keep the end codes even when the
  // finite values are all equal.
  if (std::isinf(v)) return v > 0 ? static_cast<std::uint16_t>(value_steps) : 0;
  if (!(value_size_[which] > 0)) return static_cast<std::uint16_t>(value_steps / 2);
  return code_of((v - value_low_[which]) / value_size_[which], value_steps);
}

void move_block(frame_part& frame, std::uint64_t by) {
  frame.position += by;
  frame.color += by;  // unused when the page has no colours
  for (std::uint64_t& offset : frame.values) {
    // The marker for an absent value must stay exact, or later comparisons with no_value would
    // take it for an offset.
    if (offset != no_value) offset += by;
  }
}

// Offsets count from the block's own start; move_block shifts them afterwards. For 5 points with
// colours, positions take 30 bytes padded to 32, colours start at 32 and end at 47, and the first
// value starts at 48 and ends the block at 60 if it is the only one.
std::uint64_t lay_out_block(frame_part& frame, std::uint64_t points, bool page_has_color) {
  frame.points = points;
  frame.position = 0;
  std::uint64_t size = padded_to_4(6 * points);
  if (page_has_color) {
    frame.color = size;
    size = padded_to_4(size + 3 * points);
  }
  frame.values.clear();
  for (const std::vector<record_component>& value : frame.plan.values) {
    if (value.empty()) {
      frame.values.push_back(no_value);
      continue;
    }
    frame.values.push_back(size);
    size = padded_to_4(size + 2 * points);
  }
  return size;
}

std::vector<block_range> store_piece(unsigned char* block, const frame_part& frame,
                                     const frame_points& piece, std::uint64_t first,
                                     bool page_has_color) {
  std::vector<block_range> written;
  // Positions hold three codes a point, so both the part's length and the starting index are
  // tripled; values below use them as they are.
  store_plane_piece(block, frame.position, 3 * frame.points, 3 * first, piece.positions, written);
  if (page_has_color) {
    std::copy(piece.colours.begin(), piece.colours.end(), block + frame.color + 3 * first);
    written.push_back({frame.color + 3 * first, piece.colours.size()});
  }
  for (std::size_t v = 0; v < piece.values.size(); ++v) {
    if (frame.values[v] == no_value) continue;
    store_plane_piece(block, frame.values[v], frame.points, first, piece.values[v], written);
  }
  return written;
}

// Offsets here count from the start of `data`, and are noted before each part is stored.
// `points.values` needs an entry for each planned value, even an absent one, because the index
// pairs it with the plan. New offsets are pushed after those already in `frame.values`, so that
// list should start empty.
void append_block(std::vector<unsigned char>& data, frame_part& frame, const frame_points& points,
                  bool page_has_color) {
  frame.points = points.positions.size() / 3;
  frame.position = data.size();
  store_planes(data, points.positions);
  pad_to_4(data);
  if (page_has_color) {
    frame.color = data.size();
    data.insert(data.end(), points.colours.begin(), points.colours.end());
    pad_to_4(data);
  }
  for (std::size_t v = 0; v < points.values.size(); ++v) {
    if (frame.plan.values[v].empty()) {
      frame.values.push_back(no_value);
      continue;
    }
    frame.values.push_back(data.size());
    store_planes(data, points.values[v]);
    pad_to_4(data);
  }
}

}  // namespace zykinfo
