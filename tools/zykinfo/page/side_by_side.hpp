// zykinfo --html: work items run side by side on the machine's cores.
#ifndef ZYKINFO_SIDE_BY_SIDE_HPP
#define ZYKINFO_SIDE_BY_SIDE_HPP

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace zykinfo {

/// Calls f(i) for every i below n, on up to one thread a core (this one among them), and
/// returns when all are done; an exception that an item threw is thrown again here (a thread
/// whose item threw takes no more items).
template <class F>
void side_by_side(std::size_t n, F f) {
  const std::size_t threads =
      std::min<std::size_t>(n, std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::exception_ptr> errors(threads);
  // Each thread takes the next item when it is free, so that a thread the machine holds
  // back holds back no items but its own.
  std::atomic<std::size_t> next{0};
  const auto work = [&](std::size_t thread) {
    try {
      for (std::size_t i = next++; i < n; i = next++) f(i);
    } catch (...) {
      errors[thread] = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work, t);
  if (threads > 0) work(0);
  for (std::thread& t : helpers) t.join();
  for (const std::exception_ptr& e : errors) {
    if (e) std::rethrow_exception(e);
  }
}

}  // namespace zykinfo

#endif  // ZYKINFO_SIDE_BY_SIDE_HPP
