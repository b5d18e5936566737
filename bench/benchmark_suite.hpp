#ifndef ZYK_BENCH_BENCHMARK_SUITE_HPP
#define ZYK_BENCH_BENCHMARK_SUITE_HPP

// The benchmarks of zyk_bench, registered by main() with the sizes of the run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace zyk_bench {

/// The sizes the benchmarks run at. A smoke run uses tiny sizes and one iteration each, so
/// that a test can run every benchmark in well under a second.
struct suite_options {
  std::vector<std::int64_t> particle_counts;           ///< fountain sizes for the export benchmarks
  std::vector<std::int64_t> node_counts;               ///< scene sizes for the DAG walk
  std::vector<std::int64_t> parallel_particle_counts;  ///< sizes for the writer with threads
  bool smoke = false;
};

/// The full run (10^4 to 10^6 particles, 10^3 to 10^5 nodes) or the smoke run.
suite_options make_suite_options(bool smoke);

/// Applies what every benchmark of the suite shares (one iteration in a smoke run).
benchmark::internal::Benchmark* configure(benchmark::internal::Benchmark* benchmark,
                                          const suite_options& options);

/// zyk_ofstream against one compress2 call on the same bytes; per-record deflate likewise.
void register_writer_benchmarks(const suite_options& options);
/// zyk_ofstream with 1, 2, 4, 8 and all hardware threads against one compress2 call.
void register_parallel_writer_benchmarks(const suite_options& options);
/// standard against fast compression at 1 and all threads, and a plain copy (the floor);
/// the reader's inflate (and zykinfo --check) against one uncompress call.
void register_compression_benchmarks(const suite_options& options);
/// The converters alone and the record assembly alone.
void register_layer_benchmarks(const suite_options& options);
/// The ZYKExporter command through the host against the writer alone.
void register_command_benchmarks(const suite_options& options);
/// The object lookup's walk over scenes of growing size.
void register_dag_walk_benchmarks(const suite_options& options);
/// The reader's bind over files of growing channel count.
void register_reader_benchmarks(const suite_options& options);

}  // namespace zyk_bench

#endif
