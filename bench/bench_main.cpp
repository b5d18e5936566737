// zyk_bench: the export's cost against zlib's own, layer by layer.
//
//   zyk_bench [--smoke] [benchmark flags]
//
// --smoke runs every benchmark once at tiny sizes (what the test runs); otherwise the
// export benchmarks use 10^4, 10^5 and 10^6 particles and the walk 10^3 to 10^5 nodes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "benchmark_suite.hpp"

namespace zyk_bench {

suite_options make_suite_options(bool smoke) {
  suite_options options;
  options.smoke = smoke;
  if (smoke) {
    options.particle_counts = {100};
    options.node_counts = {100};
    options.parallel_particle_counts = {1000};
  } else {
    options.particle_counts = {10'000, 100'000, 1'000'000};
    options.node_counts = {1'000, 10'000, 100'000};
    options.parallel_particle_counts = {1'000'000, 10'000'000};
  }
  return options;
}

benchmark::internal::Benchmark* configure(benchmark::internal::Benchmark* benchmark,
                                          const suite_options& options) {
  if (options.smoke) benchmark->Iterations(1)->Repetitions(1);
  return benchmark;
}

}  // namespace zyk_bench

namespace {

/// Removes flag from the arguments; true when it was there.
bool take_flag(int& argc, char** argv, const char* flag) {
  bool found = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], flag) == 0) {
      found = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  const zyk_bench::suite_options options =
      zyk_bench::make_suite_options(take_flag(argc, argv, "--smoke"));
  zyk_bench::register_writer_benchmarks(options);
  zyk_bench::register_parallel_writer_benchmarks(options);
  zyk_bench::register_compression_benchmarks(options);
  zyk_bench::register_layer_benchmarks(options);
  zyk_bench::register_command_benchmarks(options);
  zyk_bench::register_dag_walk_benchmarks(options);
  zyk_bench::register_reader_benchmarks(options);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
