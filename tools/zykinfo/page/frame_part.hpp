// zykinfo --html: what a page holds of one file, filled in by its two reads.
#ifndef ZYKINFO_FRAME_PART_HPP
#define ZYKINFO_FRAME_PART_HPP

#include <zykio/zyk_layout.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "record_plan.hpp"

namespace zykinfo {

/// The offset of a value that the frame's table lacks: the frame has none in the data.
constexpr std::uint64_t no_value = std::numeric_limits<std::uint64_t>::max();

/// The records of a piece of one file that its second read codes on a thread of its own
/// (about 1 MiB of the export's records).
constexpr std::uint64_t piece_records = std::uint64_t{1} << 15;

struct frame_part {
  std::string file;
  std::int64_t number = 0;  ///< the frame number, in a sequence
  record_plan plan;
  std::uint64_t count = 0;
  std::uint64_t drawable = 0;
  /// The drawable records before each piece of piece_records records, found by the first read.
  std::vector<std::uint64_t> piece_drawable;
  std::uint64_t points = 0;
  std::uint64_t position = 0;  ///< byte offsets in the page's data
  std::uint64_t color = 0;
  std::vector<std::uint64_t> values;  ///< or no_value
  bool own_table = false;     ///< a frame of a sequence whose table is not the first frame's
  zykio::zyk_layout table;    ///< when own_table
  bool kept = false;          ///< whether `records` holds every record the first read read
  std::vector<char> records;  ///< so that the second read needs no file
  /// One file whose records are too many to keep: whether `sampled` holds, piece by piece,
  /// the records that its page's even sample takes (every record being drawable).
  bool kept_sample = false;
  std::vector<std::vector<char>> sampled;
};

}  // namespace zykinfo

#endif  // ZYKINFO_FRAME_PART_HPP
