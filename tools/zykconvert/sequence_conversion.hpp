// zykconvert IN.####.zyk OUT.####.vdb: every frame of a sequence converted, several frames at
// once.
#ifndef ZYKCONVERT_SEQUENCE_CONVERSION_HPP
#define ZYKCONVERT_SEQUENCE_CONVERSION_HPP

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversion.hpp"

#include "common/frame_sequence.hpp"
#include "common/named_input.hpp"

namespace zykconvert {

struct sequence_options {
  /// How each frame is converted; its progress is not drawn (the sequence has one line), and
  /// its threads, when 0, become 1 while several frames run at once.
  conversion_options frame;
  unsigned jobs = 0;      ///< frames converted at once, at most one per core; 0: one per core
  bool progress = false;  ///< draw one progress line for the sequence on standard error
  std::optional<zykcommon::frame_range> frames;  ///< --frames
  /// Called on each worker thread once it has no frame left to convert (may be empty).
  std::function<void()> worker_done;
};

/// What became of the frames.
struct sequence_result {
  std::size_t frames = 0;             ///< in the sequence (or its --frames range)
  std::size_t written = 0;            ///< converted and in place
  std::vector<std::string> failures;  ///< "FILE: problem (frame F)", in frame order
};

/// Converts every frame of the sequence `input` into the frame of the same number of the
/// `output` pattern, each as convert() converts one file (its own temporary file, renamed
/// when complete). After a frame fails no other frame is started; those in flight finish, and
/// every frame written is kept. Throws, before any frame is converted,
/// zykcommon::sequence_error for a missing frame and conversion_error for a pattern of no
/// known format or an output of the run that is one of its inputs.
sequence_result convert_sequence(const zykcommon::named_input& input, const std::string& output,
                                 const sequence_options& options);

}  // namespace zykconvert

#endif  // ZYKCONVERT_SEQUENCE_CONVERSION_HPP
