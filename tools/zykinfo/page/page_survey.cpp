/*
 * Measures a page's files record by record: counts, drawable positions, bounds and value ranges.
 * Both readers put each record through survey_record, one in file order, the other on worker
 * threads that fill findings piece by piece, joined afterwards in file order to the same result.
 * add_findings then folds a file's findings into the survey and has to be called in frame order.
 * On the way the readers keep the records, or an even sample of them, as far as the budget allows,
 * which decides whether the second read needs the file.
 */
#include "page_survey.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>

#include "even_sample.hpp"
#include "piece_reader.hpp"
#include "record_plan.hpp"

namespace zykinfo {

namespace {

// What one record adds to `found` and to `drawable`, the drawable records so far.
inline void survey_record(const record_plan& plan, const char* record, file_findings& found,
                          std::uint64_t& drawable, std::uint64_t index,
                          const std::vector<value_choice>& values, id_sample* ids) {
  double p[3];
  if (!drawable_position(plan, record, p)) {
    // A position such as x = 1e39 is finite as a double but overflows float32, so it is counted
    // here; one with a NaN is skipped uncounted. Neither touches the bounds, ranges or sample
    // keys.
    if (is_finite_position(p)) ++found.beyond_float32;
    return;
  }
  found.bounds.add(p);
  ++drawable;
  if (ids != nullptr) ids->count(sample_key(plan, record, index));
  for (std::size_t v = 0; v < values.size(); ++v) {
    // Without this, value_of would give 0 for no elements and pull the range to 0.
    if (plan.values[v].empty()) continue;  // not in this frame's table
    const double value = value_of(record, plan.values[v]);
    // A NaN or infinite value leaves the range alone, though its record still counts as drawable.
    if (!std::isfinite(value)) continue;
    found.ranges[v].first = std::min(found.ranges[v].first, value);
    found.ranges[v].second = std::max(found.ranges[v].second, value);
  }
}

// The ranges start inverted, so the first finite value sets both ends, and a value never met keeps
// its least above its most, which changes nothing when joined.
void start_findings(file_findings& found, const std::vector<value_choice>& values) {
  found.ranges.assign(values.size(), {std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity()});
}

// Adds `more`, found after `into`, to `into`: the first of equal values stays, as one read
// in order keeps it.
void join_findings(file_findings& into, const file_findings& more) {
  if (!more.bounds.empty) {
    for (int k = 0; k < 3; ++k) {
      into.bounds.min[k] =
          into.bounds.empty ? more.bounds.min[k] : std::min(into.bounds.min[k], more.bounds.min[k]);
      into.bounds.max[k] =
          into.bounds.empty ? more.bounds.max[k] : std::max(into.bounds.max[k], more.bounds.max[k]);
    }
    // Cleared only after all three axes, since the loop reads it for each: set sooner, y and z
    // would be compared with bounds never filled.
    into.bounds.empty = false;
  }
  for (std::size_t v = 0; v < into.ranges.size(); ++v) {
    into.ranges[v].first = std::min(into.ranges[v].first, more.ranges[v].first);
    into.ranges[v].second = std::max(into.ranges[v].second, more.ranges[v].second);
  }
  into.beyond_float32 += more.beyond_float32;
}

}  // namespace

void survey_file(zykio::zyk_ifstream& in, frame_part& frame, file_findings& found,
                 const std::vector<value_choice>& values, id_sample* ids, keep_budget& budget,
                 const progress_policy& policy) {
  const std::uint64_t all = std::numeric_limits<std::uint64_t>::max();
  start_findings(found, values);
  record_keeper keeper{frame.records, budget};
  for_each_record(
      in, all, policy, "measuring",
      [&](const char* record) {
        const std::uint64_t index = frame.count++;
        // Noted before the record is surveyed, so entry p is the number of drawable records ahead
        // of piece p.
        if (index % piece_records == 0) frame.piece_drawable.push_back(frame.drawable);
        survey_record(frame.plan, record, found, frame.drawable, index, values, ids);
      },
      budget.given_up() ? nullptr : &keeper);
  frame.kept = !budget.given_up() && !keeper.full;
  if (!frame.kept) frame.records = {};
}

void survey_file_in_pieces(zykio::zyk_ifstream& in, frame_part& frame, file_findings& found,
                           const std::vector<value_choice>& values, std::uint64_t max_points,
                           keep_budget& budget, const progress_policy& policy) {
  const std::int64_t header_count = in.particle_count();
  if (header_count < 0) {  // unclosed: its records are counted as they come
    survey_file(in, frame, found, values, nullptr, budget, policy);
    return;
  }
  const auto count = static_cast<std::uint64_t>(header_count);
  const std::uint64_t size = frame.plan.record_size;
  // Rounds up: were a piece 1000 records, 2500 would make 3 pieces and need room for 3000, since
  // the reader asks for a full piece even at the last.
  const std::uint64_t pieces = (count + piece_records - 1) / piece_records;
  // Read to the end, as survey_file does, for the reader to name a file cut short; the kept
  // records' memory holds whole pieces.
  const std::uint64_t all_bytes = pieces * piece_records * size;
  frame.kept = all_bytes <= budget.left() && budget.take(all_bytes);
  if (frame.kept) frame.records.resize(all_bytes);
  // Else the records of the even sample that the page takes should every record be drawable,
  // as most often they are: the second read then needs no file.
  const bool sampling = !frame.kept && budget.take(std::min(max_points, count) * size);
  if (sampling) frame.sampled.resize(pieces);
  // One slot a piece, sized before the threads start, so that workers write their results without
  // a lock.
  std::vector<file_findings> each(pieces);
  std::vector<std::uint64_t> drawable(pieces);
  std::atomic<bool> beyond_count{false};
  std::uint64_t read = 0;
  const std::exception_ptr failure = read_pieces(
      in, std::numeric_limits<std::uint64_t>::max(), policy, "measuring",
      [&](std::uint64_t p) {
        // The read that checks the end comes after the last piece and gets a buffer from the
        // queue, as `records` has no room for it.
        return frame.kept && p < pieces ? frame.records.data() + p * piece_records * size : nullptr;
      },
      [&](const read_piece& piece) {
        // Records past the header's count have no slot. The work must not throw, so a flag carries
        // this to the check after the read.
        if (piece.index >= pieces) {
          beyond_count = true;
          return;
        }
        file_findings& f = each[piece.index];
        start_findings(f, values);
        const std::uint64_t first = piece.index * piece_records;
        for (std::uint64_t r = 0; r < piece.count; ++r) {
          survey_record(frame.plan, piece.records + r * size, f, drawable[piece.index], first + r,
                        values, nullptr);
        }
        if (!sampling) return;
        // The sampler starts as if the records ahead of this piece had gone by, so pieces done in
        // any order take what one pass would. The difference in taken() is the number to reserve:
        // 40 before and 55 after means 15 records.
        even_sample sample = even_sample::after(count, max_points, first);
        std::vector<char>& kept = frame.sampled[piece.index];
        kept.reserve(
            (even_sample::after(count, max_points, first + piece.count).taken() - sample.taken()) *
            size);
        for (std::uint64_t r = 0; r < piece.count; ++r) {
          if (!sample.take()) continue;
          const char* record = piece.records + r * size;
          kept.insert(kept.end(), record, record + size);
        }
      },
      read);
  if (failure) std::rethrow_exception(failure);
  // A surplus can also sit inside the last piece: with 1000 to a piece and 2500 in the header,
  // 2600 records still make 3 pieces, and only `read` shows it.
  if (beyond_count || read > count) {
    throw std::runtime_error(frame.file + ": the file changed while it was read");
  }
  if (frame.kept) frame.records.resize(read * size);
  start_findings(found, values);
  frame.count = read;
  // Turns counts by piece into running totals: 1000, 990 and 500 drawable give entries 0, 1000 and
  // 1990, and a total of 2490.
  for (std::uint64_t p = 0; p * piece_records < read; ++p) {
    frame.piece_drawable.push_back(frame.drawable);
    frame.drawable += drawable[p];
    join_findings(found, each[p]);
  }
  // The sample was picked by index among all records, so it stands for the drawable ones only when
  // none was left out; a single undrawable record discards it.
  frame.kept_sample = sampling && frame.drawable == read && read == count;
  if (!frame.kept_sample) frame.sampled = {};
}

// `found` needs a range for each of the survey's values, in the same order.
void add_findings(page_survey& s, const frame_part& frame, const file_findings& found) {
  // As one read over the frames in order would find them: the first of equal values stays.
  file_findings all{s.bounds, {}, 0};
  for (const value_choice& v : s.values) all.ranges.emplace_back(v.min, v.max);
  join_findings(all, found);
  s.bounds = all.bounds;
  for (std::size_t v = 0; v < s.values.size(); ++v) {
    s.values[v].min = all.ranges[v].first;
    s.values[v].max = all.ranges[v].second;
  }
  s.beyond_float32 += found.beyond_float32;
  s.count += frame.count;
  s.drawable += frame.drawable;
  if (!frame.kept) s.keeping = false;
}

}  // namespace zykinfo
