// zykinfo --stats: per channel component, the range and mean of the values and the number of
// NaNs and infinities, computed in one pass over the body.
//
// Memory: the reader's buffers, a batch of records (64 KiB, or one record when it is longer)
// and one summary per component (72 bytes), so a channel of arity 1,048,576 takes
// about 85 MiB in all; the table is printed as it is formatted, not held.
#ifndef ZYKINFO_STATS_REPORT_HPP
#define ZYKINFO_STATS_REPORT_HPP

#include <zykio/zyk_ifstream.hpp>

#include <ostream>

#include "record_progress.hpp"

namespace zykinfo {

/// Reads every record of `in` (checking the whole file) and prints, per component, min, max
/// and mean over the finite values ("-" when there are none) and the counts of NaN and
/// infinite values. Min and max are printed as --dump prints the element, the mean in the
/// channel's precision (a float for float16 and float32 channels, a double otherwise); the
/// sum behind the mean is kept wide enough that it neither overflows nor loses the low bits
/// of 64-bit integers. As `progress` allows, a long run shows a progress line.
void print_stats(std::ostream& out, zykio::zyk_ifstream& in, const progress_policy& progress);

}  // namespace zykinfo

#endif  // ZYKINFO_STATS_REPORT_HPP
