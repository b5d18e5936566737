// zykinfo --html: the first read of a page's files, which finds their records, those
// drawable, their bounds, the value ranges and, for a sequence, the sample keys.
#ifndef ZYKINFO_PAGE_SURVEY_HPP
#define ZYKINFO_PAGE_SURVEY_HPP

#include <zykio/zyk_ifstream.hpp>

#include <cstdint>
#include <vector>

#include "frame_part.hpp"
#include "id_sample.hpp"
#include "tools/zykinfo/drawable_points.hpp"
#include "tools/zykinfo/record_progress.hpp"
#include "value_choice.hpp"

namespace zykinfo {

/// What the first read finds over every file.
struct page_survey {
  std::vector<value_choice> values;
  std::vector<frame_part> frames;
  position_bounds bounds;  ///< of the drawable positions
  id_sample ids;           ///< of the drawable records, for a sequence
  std::uint64_t count = 0;
  std::uint64_t drawable = 0;
  std::uint64_t beyond_float32 = 0;  ///< finite positions that float32 cannot hold
  /// Bytes of records the first read may still keep in memory (frame_part::records); once a
  /// frame's records would need more, no frame keeps them.
  std::uint64_t keep_budget = 0;
  bool keeping = true;
};

/// Reads every record of `in`, the file of `frame` (its plan made), into `frame`'s counts
/// and the survey's totals, bounds, value ranges and, when `sequence`, ID sample counts; and
/// its records into frame.records while s.keeping.
void survey_file(zykio::zyk_ifstream& in, frame_part& frame, page_survey& s, bool sequence,
                 const progress_policy& policy);

}  // namespace zykinfo

#endif  // ZYKINFO_PAGE_SURVEY_HPP
