// The whole command against the writer alone: `ZYKExporter out.zyk nParticle1` run through
// the host on the fountain scene of N particles (lookup, gathering through plugs, writing),
// paired in every iteration with the writer alone writing the same particles. The ratio
// command/writer is the cost of the lookup and the gathering.
#include <maya/MStatus.h>

#include <zykhost/fountain.h>
#include <zykhost/scene.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "benchmark_suite.hpp"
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

}  // namespace

void register_command_benchmarks(const suite_options& options) {
  auto* b = benchmark::RegisterBenchmark("CommandAgainstWriter", command_against_writer);
  for (std::int64_t count : options.particle_counts) b->Arg(count);
  b->ArgName("particles")->UseManualTime()->Unit(benchmark::kMillisecond);
  b->Complexity(benchmark::oN);
  configure(b, options);
}

}  // namespace zyk_bench
