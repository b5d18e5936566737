// zykinfo --stats: per channel component, the range and mean of the values and the number of
// NaNs and infinities, computed in one pass over the body.
//
// Memory: the reader's buffers, a batch of records (64 KiB, or one record when it is longer)
// and one summary per component (72 bytes), so a channel of arity 1,048,576 takes
// about 85 MiB in all; the table is printed as it is formatted, not held.
#ifndef ZYKINFO_STATS_REPORT_HPP
#define ZYKINFO_STATS_REPORT_HPP

#include <zykio/zyk_ifstream.hpp>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "record_progress.hpp"

namespace zykinfo {

/// The per-component sums of --stats over the records of one or more files of one channel
/// table (the frames of a sequence): one summary per component, nothing per record.
class stats_totals {
 public:
  struct channel_span;  // a channel as the summing loop sees it
  struct summary;       // one component's range, sum and counts
  explicit stats_totals(const zykio::zyk_layout& layout);
  ~stats_totals();
  stats_totals(const stats_totals&) = delete;
  stats_totals& operator=(const stats_totals&) = delete;

  /// Reads every record left of `in`, whose channel table is the one given above, and adds
  /// them; as `progress` allows, a long run shows a progress line.
  void add(zykio::zyk_ifstream& in, const progress_policy& progress);
  /// Adds the totals of other files of the same channel table. Sums are then added frame by
  /// frame: a float64 mean may differ in its last digits from the sum of every value in turn.
  void add(const stats_totals& other);
  /// Records added so far.
  std::uint64_t particles() const { return particles_; }
  /// The table (none for records of no channel), as print_stats prints it.
  void print_table(std::ostream& out) const;

 private:
  std::vector<channel_span> channels_;
  std::vector<summary> summaries_;
  std::uint64_t particles_ = 0;
};

/// Reads every record of `in` (checking the whole file) and prints, per component, min, max
/// and mean over the finite values ("-" when there are none) and the counts of NaN and
/// infinite values. Min and max are printed as --dump prints the element, the mean in the
/// channel's precision (a float for float16 and float32 channels, a double otherwise); the
/// sum behind the mean is kept wide enough that it neither overflows nor loses the low bits
/// of 64-bit integers. As `progress` allows, a long run shows a progress line.
void print_stats(std::ostream& out, zykio::zyk_ifstream& in, const progress_policy& progress);

}  // namespace zykinfo

#endif  // ZYKINFO_STATS_REPORT_HPP
