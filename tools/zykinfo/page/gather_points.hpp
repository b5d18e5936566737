// zykinfo --html: the codes of the records a page takes from a run of a file's records.
#ifndef ZYKINFO_GATHER_POINTS_HPP
#define ZYKINFO_GATHER_POINTS_HPP

#include <cstdint>
#include <stdexcept>

#include "frame_part.hpp"
#include "page_data.hpp"
#include "record_plan.hpp"
#include "tools/common/colour_rule.hpp"

namespace zykinfo {

/// The points of a run of `frame`'s records, which `read(each)` calls each(record) for, in
/// file order. `take` says whether the next drawable record is kept, from the record and its
/// index in the run. Throws std::runtime_error "<file>: the file changed while it was read"
/// unless the run held `count` records, `drawable` of them drawable, as the first read found.
template <class Take, class Read>
frame_points gather_points(const frame_part& frame, std::uint64_t count, std::uint64_t drawable,
                           const page_quantiser& quantiser, bool page_has_color, Take take,
                           Read read) {
  frame_points points;
  points.values.resize(frame.plan.values.size());
  std::uint64_t seen = 0;
  std::uint64_t drawable_seen = 0;
  const auto each = [&](const char* record) {
    const std::uint64_t index = seen++;
    double p[3];
    if (!drawable_position(frame.plan, record, p)) return;
    ++drawable_seen;
    if (!take(record, index)) return;
    for (int k = 0; k < 3; ++k) points.positions.push_back(quantiser.position(p[k], k));
    for (int k = 0; k < 3 && page_has_color; ++k) {
      points.colours.push_back(
          frame.plan.has_color
              ? zyktools::colour_byte(element(record, frame.plan.color[k]) * frame.plan.color_scale)
              : 255);
    }
    for (std::size_t v = 0; v < frame.plan.values.size(); ++v) {
      if (frame.plan.values[v].empty()) continue;
      points.values[v].push_back(quantiser.value(value_of(record, frame.plan.values[v]), v));
    }
  };
  read(each);
  if (seen != count || drawable_seen != drawable) {
    throw std::runtime_error(frame.file + ": the file changed while it was read");
  }
  return points;
}

}  // namespace zykinfo

#endif  // ZYKINFO_GATHER_POINTS_HPP
