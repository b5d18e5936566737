// zykconvert: a progress line on standard error ("zykconvert: 42% (420000 of 1000000
// records, 3.1 M records/s)"), redrawn at most five times a second.
#ifndef ZYKCONVERT_PROGRESS_LINE_HPP
#define ZYKCONVERT_PROGRESS_LINE_HPP

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zykconvert {

class progress_line {
 public:
  /// Draws nothing unless `enabled`; `total` is the number of records expected.
  progress_line(bool enabled, std::uint64_t total, std::FILE* out = stderr);
  /// Clears the line if it is still drawn.
  ~progress_line();

  /// `done` records so far.
  void update(std::uint64_t done);
  /// Replaces the line with a note ("writing the VDB file").
  void note(const std::string& text);
  /// Clears the line.
  void clear();

 private:
  void draw(const std::string& text);

  bool enabled;
  std::uint64_t total;
  std::FILE* out;
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::time_point last;
  std::size_t drawn = 0;  ///< characters on the line now
};

}  // namespace zykconvert

#endif  // ZYKCONVERT_PROGRESS_LINE_HPP
