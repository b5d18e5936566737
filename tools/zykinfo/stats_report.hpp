// zykinfo --stats: per channel component, the range and mean of the values and the number of
// NaNs and infinities, computed in one pass over the body in constant memory.
#ifndef ZYKINFO_STATS_REPORT_HPP
#define ZYKINFO_STATS_REPORT_HPP

#include <zykio/zyk_ifstream.hpp>

#include <ostream>

namespace zykinfo {

/// Reads every record of `in` (checking the whole file) and prints, per component, min, max
/// and mean over the finite values (in double precision; "-" when there are none) and the
/// counts of NaN and infinite values.
void print_stats(std::ostream& out, zykio::zyk_ifstream& in);

}  // namespace zykinfo

#endif  // ZYKINFO_STATS_REPORT_HPP
