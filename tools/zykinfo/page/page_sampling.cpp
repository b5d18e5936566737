#include "page_sampling.hpp"

#include <cstdint>
#include <stdexcept>

#include "for_each_record.hpp"
#include "page_data.hpp"
#include "record_plan.hpp"
#include "tools/common/colour_rule.hpp"

namespace zykinfo {
namespace {

// Reads `frame`'s records into its block of the page's data. `take` says whether the next
// drawable record is kept, from the record and its index in the file.
template <class Take>
void collect_file(zykio::zyk_ifstream& in, frame_part& frame, const page_quantiser& quantiser,
                  bool page_has_color, std::vector<unsigned char>& data,
                  const progress_policy& policy, Take take) {
  frame_points points;
  points.values.resize(frame.plan.values.size());
  std::uint64_t count = 0;
  std::uint64_t drawable_seen = 0;
  for_each_record(in, frame.count, policy, "sampling", [&](const char* record) {
    const std::uint64_t index = count++;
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
  });
  if (count != frame.count || drawable_seen != frame.drawable) {
    throw std::runtime_error(frame.file + ": the file changed while it was read");
  }
  append_block(data, frame, points, page_has_color);
}

}  // namespace

void collect_even_sample(zykio::zyk_ifstream& in, frame_part& frame, even_sample& sample,
                         const page_quantiser& quantiser, bool page_has_color,
                         std::vector<unsigned char>& data, const progress_policy& policy) {
  collect_file(in, frame, quantiser, page_has_color, data, policy,
               [&](const char*, std::uint64_t) { return sample.take(); });
}

void collect_id_sample(zykio::zyk_ifstream& in, frame_part& frame, const id_sample& ids,
                       const page_quantiser& quantiser, bool page_has_color,
                       std::vector<unsigned char>& data, const progress_policy& policy) {
  collect_file(in, frame, quantiser, page_has_color, data, policy,
               [&](const char* record, std::uint64_t index) {
                 return ids.keeps(sample_key(frame.plan, record, index));
               });
}

}  // namespace zykinfo
