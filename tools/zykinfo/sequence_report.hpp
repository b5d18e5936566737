// zykinfo FILE.####.zyk: the text forms over a sequence of frames (the summary, --check and
// --stats). Frames are read side by side on --jobs threads (one frame's records on one
// thread), their results taken in frame order, so the output is the same for any number of
// jobs. Memory: a frame in flight per thread, and a few bytes per frame.
#ifndef ZYKINFO_SEQUENCE_REPORT_HPP
#define ZYKINFO_SEQUENCE_REPORT_HPP

#include <zykio/zyk_ifstream.hpp>

#include <cstdint>
#include <ostream>
#include <vector>

#include "record_progress.hpp"

#include "common/frame_sequence.hpp"

namespace zykinfo {

/// The frames to report on and how to read them.
struct sequence_run {
  const zykcommon::frame_pattern& pattern;
  const std::vector<std::int64_t>& frames;  ///< in order, each on disk
  zykio::zyk_read_options read_options;
  progress_policy progress;
  unsigned jobs = 0;  ///< frames read at once, bound by the cores and the frames; 0: every core
};

/// The pattern, then the frame range and the number of files, the particles per frame (least
/// and most), the size of all files, and the channel table when every frame has the same one,
/// else which frames have another table than the first. Reads the headers alone. Throws the
/// reader's error for a frame that cannot be opened, with " (frame F)" added.
void print_sequence_summary(std::ostream& out, const sequence_run& run);

/// Reads every frame whole. A frame that fails is one line on `err` ("zykinfo: " and the
/// reader's message, " (frame F)" added); then one line on `out` says how many were sound.
/// Returns false when a frame failed.
bool check_sequence(std::ostream& out, std::ostream& err, const sequence_run& run);

/// --stats over every record of every frame (as one file): "PATTERN: N frames (A to B),
/// P particles" and the table. Every frame must have the first one's channel table; throws
/// std::runtime_error for one that does not, and the reader's error (" (frame F)" added).
void print_sequence_stats(std::ostream& out, const sequence_run& run);

}  // namespace zykinfo

#endif  // ZYKINFO_SEQUENCE_REPORT_HPP
