// zyk_convert_bench: zykconvert's conversions in each direction, each beside the time to read
// its input alone and to write its output alone, at 10^6 and 10^7 particles.
//
//   zyk_convert_bench [--counts=N,N,...] [--threads=N] [benchmark flags]
//
// The particles are the fountain's first 10^6, repeated with each repetition moved 100 units
// along x, so that every point is distinct. Read alone: the input's records drained into a
// buffer. Write alone: records already in memory written out. --threads is zykconvert's
// (0: every core).
#include <benchmark/benchmark.h>
#include <zykio/zyk_ofstream.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fountain_records.hpp"
#include "hardware_threads.hpp"
#include "scratch_folder.hpp"
#include "tools/zykconvert/conversion.hpp"
#include "tools/zykconvert/file_formats.hpp"

namespace {

using zykconvert::record_sink;
using zykconvert::record_source;

// Cap on the distinct particles held as the sample; a larger count reuses them in make_inputs.
constexpr unsigned int sample_particles = 1'000'000;
// Set by main before the benchmarks run and read inside them. make_inputs doesn't use it: the
// input files are made with default options.
unsigned threads = 0;

// What every reader and writer here is asked for: --threads, no warnings.
zykconvert::format_options format_options() {
  zykconvert::format_options options;
  options.threads = threads;
  options.warn = [](const std::string&) {};
  return options;
}

// The extension doubles as the format's name: open_input passes the same string to format_named,
// so the two must stay equal.
std::string input_file(unsigned long long count, const char* extension) {
  return zyk_bench::run_scratch_folder().file("in-" + std::to_string(count) + "." + extension);
}

// Writes the ZYK input of `count` particles, then the VDB and PLY inputs converted from it.
void make_inputs(unsigned long long count) {
  // A count below the cap takes a sample of just that size, so nothing repeats and no particle is
  // moved.
  const std::vector<export_record>& sample =
      zyk_bench::fountain_records(std::min<unsigned long long>(count, sample_particles));
  zykio::zyk_ofstream stream;
  export_record staging;
  // The stream is bound to staging once, so each pass of the loop must fill staging before it
  // calls write_next_particle.
  bind_export_record(stream, staging);
  stream.open(input_file(count, "zyk"));
  for (unsigned long long i = 0; i < count; ++i) {
    staging = sample[i % sample.size()];
    // The integer quotient is the repetition's number. With a sample of 1,000,000, particle
    // 2,500,000 is sample record 500,000 moved by 2 * 100 = 200 units.
    staging.position[0] += 100.0f * static_cast<float>(i / sample.size());
    stream.write_next_particle();
  }
  // The file has to be complete before the conversions below read it back.
  stream.close();
  for (const char* extension : {"vdb", "ply"}) {
    zykconvert::convert(input_file(count, "zyk"), input_file(count, extension), {});
  }
}

// Makes the inputs of a count on first use, for whichever benchmark asks first; the callers do
// this ahead of their timed loops. The count is marked only after make_inputs returns, so a throw
// leaves it to be made again.
void ensure_inputs(unsigned long long count) {
  static std::map<unsigned long long, bool> made;
  if (!made[count]) make_inputs(count);
  made[count] = true;
}

std::unique_ptr<record_source> open_input(unsigned long long count, const std::string& format) {
  return zykconvert::format_named(format)->open_reader(input_file(count, format.c_str()),
                                                       format_options());
}

// Every record of a source, in one buffer.
std::vector<char> drain(record_source& source) {
  // Sizes the buffer from total(), then reads up to 65536 records a call until a call returns 0.
  // Each read lands at done * size, so the source must not deliver more than total() records.
  const std::uint64_t size = source.channels().record_size();
  std::vector<char> records(source.total() * size);
  std::uint64_t done = 0;
  while (const std::uint64_t n = source.read(records.data() + done * size, 65536)) done += n;
  // Drops the unused tail if the source gave fewer records than total().
  records.resize(done * size);
  return records;
}

// kIsRate divides the value by the elapsed time: one iteration over 10,000,000 records in 2 s
// shows as 5 Mrecords/s.
void set_rate(benchmark::State& state, unsigned long long count) {
  state.counters["Mrecords/s"] =
      benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()) / 1e6,
                         benchmark::Counter::kIsRate);
  state.counters["cores"] = zyk_bench::hardware_threads();
}

void convert_benchmark(benchmark::State& state, const std::string& from, const std::string& to) {
  const auto count = static_cast<unsigned long long>(state.range(0));
  ensure_inputs(count);
  const std::string output = zyk_bench::run_scratch_folder().file("out." + to);
  for (auto _ : state) {
    zykconvert::conversion_options options;
    options.threads = threads;
    zykconvert::convert(input_file(count, from.c_str()), output, options);
  }
  set_rate(state, count);
}

// Opening the source, allocating the buffer and freeing both fall inside the timed loop, along
// with the reading.
void read_benchmark(benchmark::State& state, const std::string& from) {
  const auto count = static_cast<unsigned long long>(state.range(0));
  ensure_inputs(count);
  for (auto _ : state) {
    const auto source = open_input(count, from);
    benchmark::DoNotOptimize(drain(*source).data());
  }
  set_rate(state, count);
}

// The records come from the ZYK input whatever the target format, and are loaded before timing
// starts. Creating the writer and finish() are timed with the writes.
void write_benchmark(benchmark::State& state, const std::string& to) {
  const auto count = static_cast<unsigned long long>(state.range(0));
  ensure_inputs(count);
  const auto source = open_input(count, "zyk");
  const zykconvert::channel_table table = source->channels();
  const std::vector<char> records = drain(*source);
  const std::string output = zyk_bench::run_scratch_folder().file("alone." + to);
  for (auto _ : state) {
    const std::unique_ptr<record_sink> sink =
        zykconvert::format_named(to)->make_writer({output, output}, table, count, format_options());
    const std::uint64_t size = table.record_size();
    // The last batch is cut to what remains: for 1,000,000 records, 15 full batches cover 983,040
    // and the final one writes 16,960.
    for (std::uint64_t at = 0; at < count; at += 65536) {
      sink->write(records.data() + at * size, std::min<std::uint64_t>(65536, count - at));
    }
    sink->finish();
  }
  set_rate(state, count);
}

// Removes --name=value from the arguments and returns the value, or "" when absent.
std::string take_option(int& argc, char** argv, const char* name) {
  // The prefix includes the equals sign, so a bare name without a value stays in the arguments.
  // When the option is repeated, the last value wins.
  std::string value;
  const std::string prefix = std::string(name) + "=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
      value = argv[i] + prefix.size();
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long long> counts = {1'000'000, 10'000'000};
  // Both options are taken out before benchmark::Initialize parses what is left.
  const std::string given = take_option(argc, argv, "--counts");
  if (!given.empty()) {
    counts.clear();
    for (std::size_t at = 0; at < given.size();) {
      // find returns npos after the last comma, and min turns that into the end of the text.
      // "5,20" gives 5 from [0,1), then 20 from [2,4); at becomes 5 and the loop ends.
      const std::size_t comma = std::min(given.find(',', at), given.size());
      counts.push_back(std::atoll(given.substr(at, comma - at).c_str()));
      at = comma + 1;
    }
  }
  const std::string thread_text = take_option(argc, argv, "--threads");
  if (!thread_text.empty()) threads = static_cast<unsigned>(std::atoi(thread_text.c_str()));

  struct direction {
    const char* from;
    const char* to;
  };
  for (const direction& d : {direction{"zyk", "vdb"}, direction{"vdb", "zyk"},
                             direction{"zyk", "ply"}, direction{"ply", "zyk"}}) {
    const std::string from = d.from, to = d.to;
    const std::string name = from + "_to_" + to;
    for (const long long count : counts) {
      // RegisterBenchmark copies the name and the string arguments, so these locals may go before
      // the benchmarks run. Real time is used because the default clock counts only the main
      // thread's CPU time and would miss work done on other threads.
      benchmark::RegisterBenchmark((name + "/convert").c_str(), convert_benchmark, from, to)
          ->Arg(count)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark((name + "/read_" + from + "_alone").c_str(), read_benchmark,
                                   from)
          ->Arg(count)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark((name + "/write_" + to + "_alone").c_str(), write_benchmark, to)
          ->Arg(count)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
