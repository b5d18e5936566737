#include "page_survey.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "record_plan.hpp"

namespace zykinfo {

void survey_file(zykio::zyk_ifstream& in, frame_part& frame, file_findings& found,
                 const std::vector<value_choice>& values, id_sample* ids, keep_budget& budget,
                 const progress_policy& policy) {
  const std::uint64_t all = std::numeric_limits<std::uint64_t>::max();
  found.ranges.assign(values.size(), {std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity()});
  record_keeper keeper{frame.records, budget};
  for_each_record(
      in, all, policy, "measuring",
      [&](const char* record) {
        const std::uint64_t index = frame.count++;
        if (index % piece_records == 0) frame.piece_drawable.push_back(frame.drawable);
        double p[3];
        if (!drawable_position(frame.plan, record, p)) {
          if (is_finite_position(p)) ++found.beyond_float32;
          return;
        }
        found.bounds.add(p);
        ++frame.drawable;
        if (ids != nullptr) ids->count(sample_key(frame.plan, record, index));
        for (std::size_t v = 0; v < values.size(); ++v) {
          if (frame.plan.values[v].empty()) continue;  // not in this frame's table
          const double value = value_of(record, frame.plan.values[v]);
          if (!std::isfinite(value)) continue;
          found.ranges[v].first = std::min(found.ranges[v].first, value);
          found.ranges[v].second = std::max(found.ranges[v].second, value);
        }
      },
      budget.given_up() ? nullptr : &keeper);
  frame.kept = !budget.given_up() && !keeper.full;
  if (!frame.kept) frame.records = {};
}

void add_findings(page_survey& s, const frame_part& frame, const file_findings& found) {
  // As one read over the frames in order would find them: the first of equal values stays.
  if (!found.bounds.empty) {
    for (int k = 0; k < 3; ++k) {
      s.bounds.min[k] =
          s.bounds.empty ? found.bounds.min[k] : std::min(s.bounds.min[k], found.bounds.min[k]);
      s.bounds.max[k] =
          s.bounds.empty ? found.bounds.max[k] : std::max(s.bounds.max[k], found.bounds.max[k]);
    }
    s.bounds.empty = false;
  }
  for (std::size_t v = 0; v < s.values.size(); ++v) {
    s.values[v].min = std::min(s.values[v].min, found.ranges[v].first);
    s.values[v].max = std::max(s.values[v].max, found.ranges[v].second);
  }
  s.beyond_float32 += found.beyond_float32;
  s.count += frame.count;
  s.drawable += frame.drawable;
  if (!frame.kept) s.keeping = false;
}

}  // namespace zykinfo
