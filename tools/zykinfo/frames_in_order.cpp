#include "frames_in_order.hpp"

#include <cstdint>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "tools/common/frame_pool.hpp"

namespace zykinfo {

void run_in_order(std::size_t count, unsigned workers, const std::function<bool(std::size_t)>& job,
                  const std::function<void(std::size_t)>& done) {
  std::vector<std::int64_t> indices(count);
  for (std::size_t i = 0; i < count; ++i) indices[i] = static_cast<std::int64_t>(i);

  std::mutex lock;
  std::vector<char> ended(count, 0);  // guarded by `lock`
  std::size_t next_done = 0;          // on this thread only
  std::exception_ptr failure;         // what done threw, on this thread only
  bool stopped = false;               // guarded by `lock`
  std::size_t last = count;           // done's end: after a job that stopped; guarded

  zyktools::frame_pool pool(workers);
  pool.run(
      indices,
      [&](std::int64_t index) {
        const auto i = static_cast<std::size_t>(index);
        const bool go_on = job(i);
        std::lock_guard<std::mutex> guard(lock);
        ended[i] = 1;
        if (!go_on && i + 1 < last) last = i + 1;
        // The pool starts no frame after one that threw.
        if (!go_on || stopped) throw std::runtime_error("stopped");
      },
      // On this thread, each time a job has ended.
      [&](std::size_t) {
        while (!failure) {
          {
            std::lock_guard<std::mutex> guard(lock);
            if (next_done >= last || !ended[next_done]) return;
          }
          try {
            done(next_done++);
          } catch (...) {
            failure = std::current_exception();
            std::lock_guard<std::mutex> guard(lock);
            stopped = true;
          }
        }
      });
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zykinfo
