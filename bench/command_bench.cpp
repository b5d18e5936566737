// The whole command against the writer alone: `ZYKExporter out.zyk nParticle1` run through
// the host on the fountain scene of N particles (lookup, gathering through plugs, writing),
// paired in every iteration with the writer alone writing the same particles. The ratio
// command/writer is the cost of the lookup and the gathering.
//
// CommandAgainstDeflate pairs the same command with one compress2 call on the same body
// already in memory: the whole export over the compression it cannot avoid.
#include <maya/MStatus.h>
#include <zlib.h>

#include <zykhost/fountain.h>
#include <zykhost/scene.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "benchmark_suite.hpp"
#include "deflate_at_once.hpp"
#include "fountain_records.hpp"
#include "loaded_exporter.hpp"
#include "paired_timing.hpp"
#include "scratch_folder.hpp"
#include "stopwatch.hpp"

namespace zyk_bench {
namespace {

std::vector<char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void command_against_writer(benchmark::State& state) {
  const auto count = static_cast<unsigned int>(state.range(0));
  const fountain_sample& sample = fountain_sample_of(count);
  zykhost::set_current_scene(zykhost::make_fountain_scene(count));
  const std::string command_path = run_scratch_folder().file("command.zyk");
  const std::string writer_path = run_scratch_folder().file("writer.zyk");

  // Both must write the same file, or the pair compares different work.
  if (run_exporter(command_path, "nParticle1") != MStatus::kSuccess) {
    state.SkipWithError("the command failed on the fountain scene");
    return;
  }
  write_records(writer_path, sample.records);
  if (file_bytes(command_path) != file_bytes(writer_path)) {
    state.SkipWithError("the command's file differs from the writer's on the same particles");
    return;
  }

  // Each file of the previous iteration is removed untimed, as in WriterAgainstDeflate.
  const paired_seconds seconds = time_in_pairs(
      state,
      [&] {
        std::filesystem::remove(command_path);
        return seconds_of([&] { run_exporter(command_path, "nParticle1"); });
      },
      [&] {
        std::filesystem::remove(writer_path);
        return seconds_of([&] { write_records(writer_path, sample.records); });
      });
  zykhost::set_current_scene(zykhost::scene());
  const double iterations = static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(count * iterations));
  state.counters["writer_items/s"] = count * iterations / seconds.reference;
  state.counters["ratio"] = seconds.own / seconds.reference;
  state.SetComplexityN(state.range(0));
}

void command_against_deflate(benchmark::State& state) {
  const auto count = static_cast<unsigned int>(state.range(0));
  const fountain_sample& sample = fountain_sample_of(count);
  zykhost::set_current_scene(zykhost::make_fountain_scene(count));
  const std::string command_path = run_scratch_folder().file("command.zyk");
  std::vector<unsigned char> compressed(compressBound(static_cast<uLong>(sample.body.size())));

  // The reference must compress the bytes the command's file holds.
  if (run_exporter(command_path, "nParticle1") != MStatus::kSuccess) {
    state.SkipWithError("the command failed on the fountain scene");
    return;
  }
  const std::size_t zlib_size = deflate_at_once(sample.body, compressed);
  const std::vector<char> file = file_bytes(command_path);
  constexpr std::size_t body_offset = 288;  // 68 bytes of header, 5 channels of 44
  if (file.size() != body_offset + zlib_size ||
      !std::equal(compressed.begin(), compressed.begin() + zlib_size, file.begin() + body_offset,
                  [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); })) {
    state.SkipWithError("the command's body is not one compress2 call's bytes on its records");
    return;
  }

  const paired_seconds seconds = time_in_pairs(
      state,
      [&] {
        std::filesystem::remove(command_path);
        return seconds_of([&] { run_exporter(command_path, "nParticle1"); });
      },
      [&] { return seconds_of([&] { deflate_at_once(sample.body, compressed); }); });
  zykhost::set_current_scene(zykhost::scene());
  const double iterations = static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(count * iterations));
  state.counters["zlib_items/s"] = count * iterations / seconds.reference;
  state.counters["ratio"] = seconds.own / seconds.reference;
}

}  // namespace

void register_command_benchmarks(const suite_options& options) {
  auto* b = benchmark::RegisterBenchmark("CommandAgainstWriter", command_against_writer);
  for (std::int64_t count : options.particle_counts) b->Arg(count);
  b->ArgName("particles")->UseManualTime()->Unit(benchmark::kMillisecond);
  b->Complexity(benchmark::oN);
  configure(b, options);
  auto* against_zlib =
      benchmark::RegisterBenchmark("CommandAgainstDeflate", command_against_deflate);
  for (std::int64_t count : options.particle_counts) against_zlib->Arg(count);
  against_zlib->ArgName("particles")->UseManualTime()->Unit(benchmark::kMillisecond);
  configure(against_zlib, options);
}

}  // namespace zyk_bench
