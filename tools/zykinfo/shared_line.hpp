// zykinfo: the one progress line of frames read side by side. The first long frame to start
// draws its line (as one file's run draws it) until it ends; the others draw none meanwhile.
// Whatever else goes to standard error during the run is written through write(), which
// blanks the line first.
#ifndef ZYKINFO_SHARED_LINE_HPP
#define ZYKINFO_SHARED_LINE_HPP

#include <functional>
#include <mutex>

#include "tools/common/progress_line.hpp"

namespace zykinfo {

class shared_line {
 public:
  /// Makes `line` the one drawn, if none is; true when it is.
  bool take(zyktools::progress_line& line);
  /// Runs f(line) under the lock, if `line` is the one drawn.
  void draw(zyktools::progress_line& line, const std::function<void(zyktools::progress_line&)>& f);
  /// Blanks `line` and lets another be drawn, if `line` is the one drawn.
  void release(zyktools::progress_line& line);
  /// Blanks the line drawn and runs f, under the lock.
  void write(const std::function<void()>& f);

 private:
  std::mutex lock_;
  zyktools::progress_line* owner_ = nullptr;  ///< guarded by lock_
};

}  // namespace zykinfo

#endif  // ZYKINFO_SHARED_LINE_HPP
