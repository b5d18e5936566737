// The write options' compression modes, and the reader's inflate against zlib's own.
//
// FastAgainstStandard/particles/threads: in every iteration, zyk_ofstream writes the fountain
// with standard and with fast compression, and the same body's bytes are copied plainly
// into a file (the floor: what the machine moves with no compression at all); the order
// turns round from iteration to iteration. The time is fast's. Counters: speedup =
// standard / fast; size_excess_% of fast's body over standard's (fast_body, standard_body);
// fast_vs_copy and standard_vs_copy, each mode's time over the copy's; MB/s of input for each;
// cores and load (the one-minute load average as the benchmark starts).
//
// ReaderAgainstUncompress/particles: zyk_ifstream reads and checks every record of a
// standard file (open, skip_to_end), paired with one uncompress call on the same body,
// already in memory. ZykinfoCheckAgainstUncompress: `zykinfo --check` of the same file, as
// a user runs it. ratio = ours / zlib's.
#include <benchmark/benchmark.h>
#include <zlib.h>
#include <zykio/zyk_ifstream.hpp>
#include <zykio/zyk_write_options.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmark_suite.hpp"
#include "fountain_records.hpp"
#include "hardware_threads.hpp"
#include "scratch_folder.hpp"
#include "stopwatch.hpp"

namespace zyk_bench {
namespace {

constexpr std::size_t body_offset = 288;  // 68 bytes of header, 5 channels of 44

double load_average() {
  std::ifstream in("/proc/loadavg");
  double load = -1;
  in >> load;
  return load;
}

void copy_plainly(const std::string& path, const std::vector<unsigned char>& body) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
  out.close();
  if (!out) throw std::runtime_error("copy to " + path + " failed");
}

zykio::zyk_write_options options_of(unsigned threads, zykio::zyk_compression compression) {
  zykio::zyk_write_options options;
  options.threads = threads;
  options.compression = compression;
  return options;
}

// state.range(0): particles; state.range(1): threads, 0 for one per hardware thread.
void fast_against_standard(benchmark::State& state) {
  const double load = load_average();
  const fountain_sample& sample = fountain_sample_of(static_cast<unsigned int>(state.range(0)));
  const unsigned threads =
      state.range(1) == 0 ? hardware_threads() : static_cast<unsigned>(state.range(1));
  const std::string standard_path = run_scratch_folder().file("standard.zyk");
  const std::string fast_path = run_scratch_folder().file("fast.zyk");
  const std::string copy_path = run_scratch_folder().file("copy.bin");
  const auto standard = options_of(threads, zykio::zyk_compression::standard);
  const auto fast = options_of(threads, zykio::zyk_compression::fast);

  double standard_seconds = 0;
  double fast_seconds = 0;
  double copy_seconds = 0;
  int turn = 0;
  for (auto _ : state) {
    // The previous files are removed untimed.
    for (const std::string* path : {&standard_path, &fast_path, &copy_path})
      std::filesystem::remove(*path);
    double fast_now = 0;
    for (int step = 0; step < 3; ++step) {
      switch ((step + turn) % 3) {
        case 0:
          standard_seconds +=
              seconds_of([&] { write_records(standard_path, sample.records, standard); });
          break;
        case 1:
          fast_now = seconds_of([&] { write_records(fast_path, sample.records, fast); });
          break;
        default:
          copy_seconds += seconds_of([&] { copy_plainly(copy_path, sample.body); });
      }
    }
    ++turn;
    fast_seconds += fast_now;
    state.SetIterationTime(fast_now);
  }
  const double standard_body = static_cast<double>(file_body_size(standard_path));
  const double fast_body = static_cast<double>(file_body_size(fast_path));
  const double input_mb =
      static_cast<double>(sample.body.size()) * 1e-6 * static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(sample.count * state.iterations()));
  state.counters["threads"] = threads;
  state.counters["cores"] = hardware_threads();
  state.counters["load"] = load;
  state.counters["speedup"] = standard_seconds / fast_seconds;
  state.counters["size_excess_%"] = 100.0 * (fast_body / standard_body - 1.0);
  state.counters["fast_body"] = fast_body;
  state.counters["standard_body"] = standard_body;
  state.counters["fast_vs_copy"] = fast_seconds / copy_seconds;
  state.counters["standard_vs_copy"] = standard_seconds / copy_seconds;
  state.counters["fast_MB/s"] = input_mb / fast_seconds;
  state.counters["standard_MB/s"] = input_mb / standard_seconds;
  state.counters["copy_MB/s"] = input_mb / copy_seconds;
}

// A standard file of the sample and its body, read back into memory.
struct inflate_sample {
  std::string path;
  std::vector<unsigned char> body;  ///< the compressed body
  std::size_t decoded_size = 0;
};

const inflate_sample& inflate_sample_of(unsigned int count) {
  static inflate_sample kept;
  static unsigned int kept_count = 0;
  if (kept_count != count) {
    const fountain_sample& sample = fountain_sample_of(count);
    kept.path = run_scratch_folder().file("inflate-" + std::to_string(count) + ".zyk");
    write_records(kept.path, sample.records);
    std::ifstream in(kept.path, std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    kept.body.assign(file.begin() + body_offset, file.end());
    kept.decoded_size = sample.body.size();
    kept_count = count;
  }
  return kept;
}

double uncompress_seconds(const inflate_sample& sample, std::vector<unsigned char>& out) {
  return seconds_of([&] {
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &size, sample.body.data(), static_cast<uLong>(sample.body.size())) !=
            Z_OK ||
        size != sample.decoded_size)
      throw std::runtime_error("uncompress failed");
  });
}

// Times ours and zlib's in every iteration, alternating which goes first.
template <class Ours>
void against_uncompress(benchmark::State& state, Ours&& ours) {
  const double load = load_average();
  const inflate_sample& sample = inflate_sample_of(static_cast<unsigned int>(state.range(0)));
  std::vector<unsigned char> out(sample.decoded_size);
  double own = 0;
  double zlib = 0;
  bool own_first = true;
  for (auto _ : state) {
    double now = 0;
    if (own_first) {
      now = seconds_of([&] { ours(sample.path); });
      zlib += uncompress_seconds(sample, out);
    } else {
      zlib += uncompress_seconds(sample, out);
      now = seconds_of([&] { ours(sample.path); });
    }
    own_first = !own_first;
    own += now;
    state.SetIterationTime(now);
  }
  const double decoded_mb =
      static_cast<double>(sample.decoded_size) * 1e-6 * static_cast<double>(state.iterations());
  state.counters["ratio"] = own / zlib;
  state.counters["own_MB/s"] = decoded_mb / own;
  state.counters["zlib_MB/s"] = decoded_mb / zlib;
  state.counters["cores"] = hardware_threads();
  state.counters["load"] = load;
}

void reader_against_uncompress(benchmark::State& state) {
  against_uncompress(state, [](const std::string& path) {
    zykio::zyk_ifstream in;
    in.open(path);
    benchmark::DoNotOptimize(in.skip_to_end());
    in.close();
  });
}

void zykinfo_check_against_uncompress(benchmark::State& state) {
  against_uncompress(state, [](const std::string& path) {
    const std::string command = std::string(ZYK_ZYKINFO) + " --check " + path + " >/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error(command + " failed");
  });
}

}  // namespace

void register_compression_benchmarks(const suite_options& options) {
  auto* modes = benchmark::RegisterBenchmark("FastAgainstStandard", fast_against_standard);
  for (std::int64_t count : options.parallel_particle_counts) {
    for (std::int64_t threads : {1, 0}) modes->Args({count, threads});
  }
  modes->ArgNames({"particles", "threads"})->UseManualTime()->Unit(benchmark::kMillisecond);
  modes->Iterations(1);
  configure(modes, options);

  const std::int64_t inflate_count = options.smoke ? 1000 : 10'000'000;
  for (auto* b :
       {benchmark::RegisterBenchmark("ReaderAgainstUncompress", reader_against_uncompress),
        benchmark::RegisterBenchmark("ZykinfoCheckAgainstUncompress",
                                     zykinfo_check_against_uncompress)}) {
    b->Arg(inflate_count)->ArgName("particles")->UseManualTime()->Unit(benchmark::kMillisecond);
    b->Iterations(1);
    configure(b, options);
  }
}

}  // namespace zyk_bench
