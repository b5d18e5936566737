// The writer with worker threads against the single call: zyk_ofstream opened with
// zyk_write_options{threads}, writing N fountain particles through the export's five
// channels, paired in every iteration with one compress2 call (level -1) on the identical
// body already in memory. threads 1 is the single stream of open(path).
//
// Counters beside the time: ratio = writer / zlib; speedup = zlib / writer; efficiency =
// speedup / threads, the share of the single call's pace each thread keeps; file_body and
// zlib_bytes, the compressed sizes, and size_excess_% of the one over the other; cores,
// the machine's hardware threads.
#include <zlib.h>
#include <zykio/zyk_write_options.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "benchmark_suite.hpp"
#include "deflate_at_once.hpp"
#include "fountain_records.hpp"
#include "hardware_threads.hpp"
#include "paired_timing.hpp"
#include "scratch_folder.hpp"
#include "stopwatch.hpp"

namespace zyk_bench {
namespace {

// state.range(0): particles; state.range(1): threads, 0 for one per hardware thread.
void parallel_writer_against_deflate(benchmark::State& state) {
  const fountain_sample& sample = fountain_sample_of(static_cast<unsigned int>(state.range(0)));
  zykio::zyk_write_options options;
  options.threads =
      state.range(1) == 0 ? hardware_threads() : static_cast<unsigned>(state.range(1));
  const std::string path = run_scratch_folder().file("parallel.zyk");
  std::vector<unsigned char> compressed(compressBound(static_cast<uLong>(sample.body.size())));
  std::size_t zlib_size = 0;
  // The previous file is removed untimed, as in WriterAgainstDeflate.
  const paired_seconds seconds = time_in_pairs(
      state,
      [&] {
        std::filesystem::remove(path);
        return seconds_of([&] { write_records(path, sample.records, options); });
      },
      [&] { return seconds_of([&] { zlib_size = deflate_at_once(sample.body, compressed); }); });
  const double file_body = static_cast<double>(file_body_size(path));
  const double speedup = seconds.reference / seconds.own;
  state.SetItemsProcessed(static_cast<std::int64_t>(sample.count * state.iterations()));
  state.counters["threads"] = options.threads;
  state.counters["cores"] = hardware_threads();
  state.counters["ratio"] = seconds.own / seconds.reference;
  state.counters["speedup"] = speedup;
  state.counters["efficiency"] = speedup / options.threads;
  state.counters["file_body"] = file_body;
  state.counters["zlib_bytes"] = static_cast<double>(zlib_size);
  state.counters["size_excess_%"] = 100.0 * (file_body / static_cast<double>(zlib_size) - 1.0);
}

}  // namespace

void register_parallel_writer_benchmarks(const suite_options& options) {
  auto* b =
      benchmark::RegisterBenchmark("ParallelWriterAgainstDeflate", parallel_writer_against_deflate);
  for (std::int64_t count : options.parallel_particle_counts) {
    for (std::int64_t threads : {1, 2, 4, 8, 0}) b->Args({count, threads});
  }
  b->ArgNames({"particles", "threads"})->UseManualTime()->Unit(benchmark::kMillisecond);
  // One pair per repetition: at 10^7 particles the single call alone takes some 10 s.
  b->Iterations(1);
  configure(b, options);
}

}  // namespace zyk_bench
