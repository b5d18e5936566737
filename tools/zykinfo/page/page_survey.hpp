// zykinfo --html: the first read of a page's files, which finds their records, those
// drawable, their bounds, the value ranges and, for a sequence, the sample keys. The files
// of a sequence are read side by side, each into findings of its own, which then join the
// survey in frame order.
#ifndef ZYKINFO_PAGE_SURVEY_HPP
#define ZYKINFO_PAGE_SURVEY_HPP

#include <zykio/zyk_ifstream.hpp>

#include <cstdint>
#include <utility>
#include <vector>

#include "for_each_record.hpp"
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
  bool keeping = true;               ///< whether every frame kept its records
};

/// What the first read finds in one file, before it joins the survey.
struct file_findings {
  position_bounds bounds;
  std::vector<std::pair<double, double>> ranges;  ///< the least and most of each value
  std::uint64_t beyond_float32 = 0;
};

/// Reads every record of `in`, the file of `frame` (its plan made), into `frame`'s counts
/// and `found`, for the page's `values`; counts the sample keys in `ids` when given; and
/// keeps the records in frame.records while `budget` allows (frame.kept).
void survey_file(zykio::zyk_ifstream& in, frame_part& frame, file_findings& found,
                 const std::vector<value_choice>& values, id_sample* ids, keep_budget& budget,
                 const progress_policy& policy);

/// As survey_file for one file without sample keys, its records read in pieces on this
/// thread and surveyed on others as they come (piece_reader.hpp), what each piece found joined
/// in file order: the same findings. The records are kept when `budget` gives all that the
/// header counts at once, else the records that an even sample of `max_points` takes when
/// every record is drawable, while `budget` gives them (frame.kept_sample when every record
/// was); a file whose header counts none yet (unclosed) is read by survey_file.
void survey_file_in_pieces(zykio::zyk_ifstream& in, frame_part& frame, file_findings& found,
                           const std::vector<value_choice>& values, std::uint64_t max_points,
                           keep_budget& budget, const progress_policy& policy);

/// Adds what was found in `frame`'s file to the survey's totals, bounds and value ranges.
void add_findings(page_survey& s, const frame_part& frame, const file_findings& found);

}  // namespace zykinfo

#endif  // ZYKINFO_PAGE_SURVEY_HPP
