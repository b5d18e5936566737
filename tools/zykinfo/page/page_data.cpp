#include "page_data.hpp"

#include <cstdint>
#include <cstring>

namespace zykinfo {
namespace {

void store_float(std::vector<unsigned char>& data, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 4; ++i) data.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

void pad_to_4(std::vector<unsigned char>& data) {
  while (data.size() % 4 != 0) data.push_back(0);
}

}  // namespace

void append_block(std::vector<unsigned char>& data, frame_part& frame, const frame_points& points,
                  bool page_has_color) {
  frame.points = points.positions.size() / 3;
  frame.position = data.size();
  for (const float f : points.positions) store_float(data, f);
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
    for (const float f : points.values[v]) store_float(data, f);
  }
}

}  // namespace zykinfo
