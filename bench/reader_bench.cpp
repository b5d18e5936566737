// The reader's bind over many channels: the cost per channel stays flat as the channel count
// grows (the bound names are looked up, not searched).
#include <benchmark/benchmark.h>

#include <zykio/zyk_ifstream.hpp>
#include <zykio/zyk_ofstream.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "benchmark_suite.hpp"
#include "scratch_folder.hpp"

namespace zyk_bench {
namespace {

/// A file of one particle with `channels` uint16 channels named c0, c1, ...
std::string many_channel_file(std::int64_t channels) {
  const std::string path = run_scratch_folder().file("channels-" + std::to_string(channels));
  std::vector<std::uint16_t> values(static_cast<std::size_t>(channels));
  zykio::zyk_ofstream stream;
  for (std::int64_t i = 0; i < channels; ++i) {
    stream.bind("c" + std::to_string(i), &values[static_cast<std::size_t>(i)], 1,
                zykio::data_types::uint16);
  }
  stream.open(path);
  stream.write_next_particle();
  stream.close();
  return path;
}

void bind_every_channel(benchmark::State& state) {
  const std::int64_t channels = state.range(0);
  const std::string path = many_channel_file(channels);
  std::vector<std::string> names;
  for (std::int64_t i = 0; i < channels; ++i) names.push_back("c" + std::to_string(i));
  std::vector<std::uint16_t> values(static_cast<std::size_t>(channels));
  for (auto _ : state) {
    zykio::zyk_ifstream in;
    in.open(path);
    for (std::size_t i = 0; i < names.size(); ++i) in.bind(names[i], &values[i], 1);
    benchmark::DoNotOptimize(in.read_next_particle());
  }
  state.counters["per_channel"] =
      benchmark::Counter(static_cast<double>(state.iterations() * channels),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

void register_reader_benchmarks(const suite_options& options) {
  auto* bind =
      configure(benchmark::RegisterBenchmark("ReaderBind/channels", bind_every_channel), options);
  if (options.smoke) {
    bind->Arg(64);
  } else {
    bind->Arg(1024)->Arg(8192)->Arg(65536)->Unit(benchmark::kMillisecond);
  }
}

}  // namespace zyk_bench
