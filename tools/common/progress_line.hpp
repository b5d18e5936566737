// Tools' long runs: one line on standard error that says how far they are.
#ifndef ZYKTOOLS_PROGRESS_LINE_HPP
#define ZYKTOOLS_PROGRESS_LINE_HPP

#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

namespace zyktools {

/// A line redrawn in place with a carriage return, for a terminal:
///   zykinfo: checking big.zyk: 45% (4500000 of 10000000 particles)
///   zykinfo: checking big.zyk: 4500000 particles            (the total unknown)
/// update() redraws at most ten times a second (the first call always draws); clear() and
/// the destructor blank the line and put the cursor back at its start, so that whatever is
/// printed next starts on a clean line. A line that is not shown writes nothing at all.
class progress_line {
 public:
  /// Seconds from any fixed start; the default reads the steady clock.
  using clock = std::function<double()>;

  /// A line on `out` after `label` (which names the tool, the step and the file), counting
  /// `unit`; `shown` false makes every call do nothing.
  progress_line(std::ostream& out, bool shown, std::string label, std::string unit = "particles",
                clock now = {});
  ~progress_line();
  progress_line(const progress_line&) = delete;
  progress_line& operator=(const progress_line&) = delete;

  /// `done` of `total` (0 when the total is unknown).
  void update(std::uint64_t done, std::uint64_t total);

  /// Blanks the line, if one is drawn.
  void clear();

  bool shown() const { return shown_; }

 private:
  std::ostream& out_;
  bool shown_;
  std::string label_;
  std::string unit_;
  clock now_;
  double last_draw_ = 0;
  std::size_t drawn_length_ = 0;  ///< characters of the line on screen; 0 when none is
  bool drawn_once_ = false;
};

/// True when `stream` (stderr, stdout) is a terminal: where a progress line belongs.
bool is_terminal(std::FILE* stream);

}  // namespace zyktools

#endif  // ZYKTOOLS_PROGRESS_LINE_HPP
