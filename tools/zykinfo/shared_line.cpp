/*
 * Hands one drawing slot, owner_, to whichever line takes it first and keeps it there until that
 * line is released, with every access made under lock_.
 */
#include "shared_line.hpp"

namespace zykinfo {

bool shared_line::take(zyktools::progress_line& line) {
  std::lock_guard<std::mutex> guard(lock_);
  if (owner_ == nullptr) owner_ = &line;
  return owner_ == &line;
}

void shared_line::draw(zyktools::progress_line& line,
                       const std::function<void(zyktools::progress_line&)>& f) {
  std::lock_guard<std::mutex> guard(lock_);
  if (owner_ == &line) f(line);
}

void shared_line::release(zyktools::progress_line& line) {
  std::lock_guard<std::mutex> guard(lock_);
  if (owner_ != &line) return;
  line.clear();
  owner_ = nullptr;
}

// f runs with lock_ held, and std::mutex is not recursive, so f must not call back into this
// object.
void shared_line::write(const std::function<void()>& f) {
  std::lock_guard<std::mutex> guard(lock_);
  if (owner_ != nullptr) owner_->clear();
  f();
}

}  // namespace zykinfo
