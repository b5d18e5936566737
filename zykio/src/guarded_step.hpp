// guarded_step: one step of a compressor that an error breaks for good. The first error is
// kept in `broken` and raised again by every later step, before the step runs.
#ifndef ZYKIO_SRC_GUARDED_STEP_HPP
#define ZYKIO_SRC_GUARDED_STEP_HPP

#include <exception>

namespace zykio {
namespace detail {

template <class Step>
void guarded_step(std::exception_ptr& broken, Step&& step) {
  if (broken) std::rethrow_exception(broken);
  try {
    step();
  } catch (...) {
    broken = std::current_exception();
    throw;
  }
}

}  // namespace detail
}  // namespace zykio

#endif  // ZYKIO_SRC_GUARDED_STEP_HPP
