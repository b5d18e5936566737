// Tools' long runs: one line on standard error that says how far they are.
#ifndef ZYKTOOLS_PROGRESS_LINE_HPP
#define ZYKTOOLS_PROGRESS_LINE_HPP

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace zyktools {

/// A line redrawn in place with a carriage return, for a terminal:
///   zykinfo: checking big.zyk: 45% (4500000 of 10000000 particles)
///   zykinfo: checking big.zyk: 4500000 particles            (the total unknown)
///   zykconvert: a.zyk: 45% (4500 of 10000 records, 3.10 M records/s)   (with show_rate)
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

  /// Adds the rate since construction to every line drawn from now on, in millions of
  /// `unit` a second.
  void show_rate() { rate_shown_ = true; }

  /// Draws `text` after the label at once ("zykconvert: writing the grid"), for a step
  /// that cannot count; the next update() replaces it.
  void note(const std::string& text);

  /// Blanks the line, if one is drawn.
  void clear();

  bool shown() const { return shown_; }

 private:
  std::ostream& out_;
  bool shown_;
  std::string label_;
  std::string unit_;
  clock now_;
  double start_;
  bool rate_shown_ = false;
  double last_draw_ = 0;
  std::size_t drawn_length_ = 0;  ///< characters of the line on screen; 0 when none is
  bool drawn_once_ = false;

  std::string rate_text(double time, std::uint64_t done) const;
  void draw(std::string line);
};

}  // namespace zyktools

#endif  // ZYKTOOLS_PROGRESS_LINE_HPP
