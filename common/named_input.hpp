// What a name given to a tool to read stands for: one file, or the frames of a sequence. The
// one place where a tool decides which (zykinfo and zykconvert alike).
#ifndef ZYKCOMMON_NAMED_INPUT_HPP
#define ZYKCOMMON_NAMED_INPUT_HPP

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame_sequence.hpp"

namespace zykcommon {

class named_input {
 public:
  /// Decides by the rules of docs/sequences.md: a name whose file-name part holds a frame
  /// field is a sequence, unless no frame of it is on disk and the name itself is an
  /// existing regular file ("a#b.zyk"), which is then that file. A name without a field is
  /// a file. Lists the folder once; a folder that cannot be listed makes it a sequence whose
  /// frames() throws the reason.
  explicit named_input(std::string name);

  const std::string& name() const { return name_; }
  bool is_sequence() const { return pattern_.has_value(); }
  /// The pattern of a sequence; only when is_sequence().
  const frame_pattern& pattern() const { return *pattern_; }

  /// The frames of a sequence, as select_frames gives them from the frames on disk (each a
  /// regular file); throws sequence_error, or std::runtime_error when the folder could not
  /// be listed.
  std::vector<std::int64_t> frames(const std::optional<frame_range>& range) const;

 private:
  std::string name_;
  std::optional<frame_pattern> pattern_;
  std::vector<std::int64_t> on_disk_;
  std::string listing_error_;  ///< why the folder could not be listed; "" when it was
};

}  // namespace zykcommon

#endif  // ZYKCOMMON_NAMED_INPUT_HPP
