#ifndef ZYK_BENCH_HARDWARE_THREADS_HPP
#define ZYK_BENCH_HARDWARE_THREADS_HPP

// The machine's hardware threads, the "cores" the benchmarks report and scale to.

#include <algorithm>
#include <thread>

namespace zyk_bench {

/// std::thread::hardware_concurrency(), and 1 where the machine does not tell.
inline unsigned hardware_threads() {
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace zyk_bench

#endif  // ZYK_BENCH_HARDWARE_THREADS_HPP
