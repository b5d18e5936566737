#ifndef ZYK_BENCH_PAIRED_TIMING_HPP
#define ZYK_BENCH_PAIRED_TIMING_HPP

// Two pieces of work timed in the same iteration, for benchmarks that report one against
// the other.

#include <benchmark/benchmark.h>

namespace zyk_bench {

/// The seconds of each side, summed over the iterations.
struct paired_seconds {
  double own = 0;
  double reference = 0;
};

/// Runs own and reference (each returns the seconds it took) once in every iteration of
/// state, alternating which goes first; the iteration's (manual) time is own's.
template <class Own, class Reference>
paired_seconds time_in_pairs(benchmark::State& state, Own&& own, Reference&& reference) {
  paired_seconds total;
  bool own_first = true;
  for (auto _ : state) {
    double own_seconds = 0;
    double reference_seconds = 0;
    if (own_first) {
      own_seconds = own();
      reference_seconds = reference();
    } else {
      reference_seconds = reference();
      own_seconds = own();
    }
    own_first = !own_first;
    total.own += own_seconds;
    total.reference += reference_seconds;
    state.SetIterationTime(own_seconds);
  }
  return total;
}

}  // namespace zyk_bench

#endif
