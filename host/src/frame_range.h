#ifndef ZYKHOST_FRAME_RANGE_H
#define ZYKHOST_FRAME_RANGE_H

#include <optional>
#include <string>

namespace zykhost {

/// The frames of a --frames A:B[:STEP] argument: first, first + step, ... up to last.
struct frame_range {
  int first = 1;
  int last = 1;
  int step = 1;
};

/// A frame number as printf's %d takes it: an optional '-' and decimal digits, within int;
/// nullopt for any other text.
std::optional<int> parse_frame_number(const std::string& text);

/// "A:B" or "A:B:STEP" with frame numbers A <= B and a whole STEP >= 1; nullopt for any
/// other text.
std::optional<frame_range> parse_frame_range(const std::string& text);

}  // namespace zykhost

#endif
