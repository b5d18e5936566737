// The ParaView reader: the frames that its file name stands for, and which one a time shows.
#ifndef ZYKPARAVIEW_ZYK_FRAMES_HPP
#define ZYKPARAVIEW_ZYK_FRAMES_HPP

#include "common/frame_sequence.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zykparaview {

/*
   A reader's file name: one file, or a sequence named by a pattern ("out.####.zyk",
   "out.%04d.zyk": the project's pattern rule, common/frame_sequence.hpp).
   - A sequence's frames are every frame from the lowest to the highest on disk; one missing
     in between is still a time step, whose path() is an error naming it. A pattern with no
     frame on disk that is itself an existing regular file is that file.
   - One file has the frame of its name's last run of digits ("out.0012.zyk" is frame 12), as
     ParaView's file series numbers its files, or none ("out.zyk").
   Time: frame / frames per second.
*/
class zyk_frames {
 public:
  /// Lists a sequence's folder. Never throws: a sequence without frames keeps the error
  /// for path().
  explicit zyk_frames(const std::string& file_name);

  /// The frames that are time steps, in order; empty for a file without a frame number
  /// and for a sequence without frames.
  const std::vector<std::int64_t>& frames() const { return frames_; }

  /// The frame shown at `time`: the last frame whose time is not after it (the first frame
  /// before them all); nullopt when there are no frames.
  std::optional<std::int64_t> frame_at(double time, double frames_per_second) const;

  /// The file of `frame` (of the frame shown, for one file). Throws zykcommon::sequence_error
  /// "PATH: frame F of the sequence PATTERN is missing" or "PATTERN: no frame of this
  /// sequence exists", and std::runtime_error when the folder could not be read.
  std::string path(std::optional<std::int64_t> frame) const;

 private:
  std::string file_;                                 // one file; empty for a sequence
  std::optional<zykcommon::frame_pattern> pattern_;  // a sequence
  std::vector<std::int64_t> on_disk_;
  std::vector<std::int64_t> frames_;
  std::string listing_error_;  // the folder could not be read
};

/// The frame number of a file name's last run of digits (in its file-name part); nullopt
/// when it has none or it does not fit in 64 bits.
std::optional<std::int64_t> frame_of_file_name(const std::string& path);

}  // namespace zykparaview

#endif  // ZYKPARAVIEW_ZYK_FRAMES_HPP
