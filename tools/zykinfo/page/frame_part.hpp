// zykinfo --html: what a page holds of one file, filled in by its two reads.
#ifndef ZYKINFO_FRAME_PART_HPP
#define ZYKINFO_FRAME_PART_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "record_plan.hpp"

namespace zykinfo {

struct frame_part {
  std::string file;
  std::int64_t number = 0;  ///< the frame number, in a sequence
  record_plan plan;
  std::uint64_t count = 0;
  std::uint64_t drawable = 0;
  std::uint64_t points = 0;
  std::uint64_t position = 0;  ///< byte offsets in the page's data
  std::uint64_t color = 0;
  std::vector<std::uint64_t> values;
};

}  // namespace zykinfo

#endif  // ZYKINFO_FRAME_PART_HPP
