// Frame sequences: one file per frame, named by a pattern such as "out.####.zyk".
#ifndef ZYKCOMMON_FRAME_SEQUENCE_HPP
#define ZYKCOMMON_FRAME_SEQUENCE_HPP

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zykcommon {

/// A frame of a sequence is missing, or none exists; what() is the message without the
/// program's name, path() the missing file (or the pattern when no frame exists).
class sequence_error : public std::runtime_error {
 public:
  sequence_error(const std::string& message, std::string path)
      : std::runtime_error(message), path_(std::move(path)) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// A `--frames A:B[:STEP]` limit: A..B inclusive, every STEP-th frame from A.
struct frame_range {
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::int64_t step = 1;
};

/// A frame number: an optional '-' and decimal digits, within 64 bits; nullopt otherwise.
std::optional<std::int64_t> read_frame_number(std::string_view text);

/// Reads "A:B" or "A:B:STEP" (integers, A <= B, STEP >= 1); throws usage_error naming
/// `option` otherwise.
frame_range parse_frame_range(std::string_view text, const std::string& option = "--frames");

/// A file name split around its frame field. The field is the last run of '#' or printf
/// field "%d" / "%0Nd" in the file-name part (after the last '/'); "%%" is a literal '%',
/// earlier fields are kept as literal text. A frame is written as printf("%0*d", N, frame),
/// N the run's length or the field's width (the sign counts in it: -1 in "####" is "-001";
/// a wider frame is never cut).
class frame_pattern {
 public:
  /// True when `text` names a sequence: its file-name part holds a frame field.
  static bool names_sequence(std::string_view text);

  /// Splits `text`; throws std::invalid_argument when it holds no frame field.
  explicit frame_pattern(std::string text);

  const std::string& text() const { return text_; }
  /// The file name of a frame, folder included (whether it exists or not).
  std::string path(std::int64_t frame) const;
  /// The frame that a file name of the folder (no folder part) stands for: the pattern with
  /// the field replaced by an optional '-' and digits that format back to exactly that name.
  std::optional<std::int64_t> frame_of(std::string_view file_name) const;
  /// The frames whose files are in the folder, in frame order: regular files (or links to
  /// them) alone, never a folder, a FIFO or a device.
  /// Throws std::runtime_error when the folder exists but cannot be read.
  std::vector<std::int64_t> frames_on_disk() const;

 private:
  std::string name(std::int64_t frame) const;

  std::string text_;
  std::string folder_;  // with its trailing separator; "" for the current folder
  std::string before_;
  std::string after_;
  std::size_t width_ = 1;
};

/// The frames of a sequence, in order: those of `range` (every one must exist) or, without
/// one, every frame from the lowest to the highest on disk. `on_disk` is sorted. Throws
/// sequence_error for the first missing frame, or when no frame exists at all:
///   "PATTERN: no frame of this sequence exists (the name was taken as a frame pattern)"
///   "PATH: frame F of the sequence PATTERN is missing"
///   "PATH: not a regular file (frame F)"  (a FIFO, a folder... under a frame's name)
std::vector<std::int64_t> select_frames(const frame_pattern& pattern,
                                        const std::vector<std::int64_t>& on_disk,
                                        const std::optional<frame_range>& range);

/// select_frames over the frames on disk.
std::vector<std::int64_t> sequence_frames(const frame_pattern& pattern,
                                          const std::optional<frame_range>& range);

}  // namespace zykcommon

#endif  // ZYKCOMMON_FRAME_SEQUENCE_HPP
