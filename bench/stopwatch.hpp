#ifndef ZYK_BENCH_STOPWATCH_HPP
#define ZYK_BENCH_STOPWATCH_HPP

// Wall-clock time of one call, for benchmarks that time two things in the same iteration.

#include <chrono>

namespace zyk_bench {

/// Runs work once and returns the seconds it took.
template <class Work>
double seconds_of(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(end - start).count();
}

}  // namespace zyk_bench

#endif
