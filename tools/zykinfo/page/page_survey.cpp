#include "page_survey.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "for_each_record.hpp"
#include "record_plan.hpp"

namespace zykinfo {

void survey_file(zykio::zyk_ifstream& in, frame_part& frame, page_survey& s, bool sequence,
                 const progress_policy& policy) {
  const std::uint64_t all = std::numeric_limits<std::uint64_t>::max();
  record_keeper keeper{frame.records, s.keep_budget};
  for_each_record(
      in, all, policy, "measuring",
      [&](const char* record) {
        const std::uint64_t index = frame.count++;
        double p[3];
        if (!drawable_position(frame.plan, record, p)) {
          if (is_finite_position(p)) ++s.beyond_float32;
          return;
        }
        s.bounds.add(p);
        ++frame.drawable;
        if (sequence) s.ids.count(sample_key(frame.plan, record, index));
        for (std::size_t v = 0; v < s.values.size(); ++v) {
          if (frame.plan.values[v].empty()) continue;  // not in this frame's table
          const double value = value_of(record, frame.plan.values[v]);
          if (!std::isfinite(value)) continue;
          s.values[v].min = std::min(s.values[v].min, value);
          s.values[v].max = std::max(s.values[v].max, value);
        }
      },
      s.keeping ? &keeper : nullptr);
  if (keeper.full) s.keeping = false;
  if (s.keeping) {
    frame.kept = true;
    s.keep_budget -= frame.records.size();
  }
  s.count += frame.count;
  s.drawable += frame.drawable;
}

}  // namespace zykinfo
