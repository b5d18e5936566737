// zykinfo: the frames of a sequence read side by side, their results taken in frame order.
#ifndef ZYKINFO_FRAMES_IN_ORDER_HPP
#define ZYKINFO_FRAMES_IN_ORDER_HPP

#include <cstddef>
#include <functional>

namespace zykinfo {

/// Runs job(i) for every i below `count` on `workers` threads, one job on one thread, handing
/// them out in order; and done(i) on this thread for each i in order, as soon as job(i) and
/// every job before it have ended. A job that returns false stops the run: no later job
/// starts, and done is called up to that one. A job must not throw; done may, and the
/// exception ends the run (once every job in flight has ended) and leaves this function.
void run_in_order(std::size_t count, unsigned workers, const std::function<bool(std::size_t)>& job,
                  const std::function<void(std::size_t)>& done);

}  // namespace zykinfo

#endif  // ZYKINFO_FRAMES_IN_ORDER_HPP
