// zykinfo --dump: the records as CSV.
//
// A header row names the components (see tools/common/component_names.hpp), then one row per
// record with every element printed exactly (element_value.hpp):
//   Position.x,Position.y,Position.z,ID
//   0.25,-1,0.083333336,37
#ifndef ZYKINFO_CSV_DUMP_HPP
#define ZYKINFO_CSV_DUMP_HPP

#include <zykio/zyk_ifstream.hpp>

#include <cstdint>
#include <ostream>

#include "record_progress.hpp"

namespace zykinfo {

/// Prints the header row and the first `head` records (all of them, with the end of the body
/// checked, when head is not smaller than the count). A file without components prints
/// nothing. Channel names are written exactly as stored (quoted as CSV needs), since the
/// output is data for other programs. As `progress` allows, a long run shows a progress
/// line.
void dump_csv(std::ostream& out, zykio::zyk_ifstream& in, std::uint64_t head,
              const progress_policy& progress);

}  // namespace zykinfo

#endif  // ZYKINFO_CSV_DUMP_HPP
