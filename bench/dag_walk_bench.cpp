// The object lookup's walk: the command's find step on scenes of n nodes whose last object
// is a one-particle nParticle. The lookup visits every node and builds its full path, with
// no early exit, so its time grows with n; ns_per_node shows how.
//
// Scene: n/10 transforms "group<i>" under the world, each with nine mesh shapes
// "mesh<i>_<j>" (paths like |group12|mesh12_3), then |nParticle1|nParticleShape1.
#include <maya/MFn.h>
#include <maya/MObject.h>
#include <maya/MString.h>

#include <zykhost/fountain.h>
#include <zykhost/scene.h>

#include "plugin/export_steps.hpp"

#include <cstdint>
#include <string>

#include "benchmark_suite.hpp"

namespace zyk_bench {
namespace {

/// About node_count nodes besides the world: groups of ten, then the particle object.
zykhost::scene make_wide_scene(std::int64_t node_count) {
  zykhost::scene s;
  for (std::int64_t i = 0; i < node_count / 10; ++i) {
    const std::string index = std::to_string(i);
    const MObject group = s.add_node(s.world(), "group" + index, MFn::kTransform);
    for (int j = 0; j < 9; ++j) {
      s.add_node(group, "mesh" + index + "_" + std::to_string(j), MFn::kMesh);
    }
  }
  const MObject transform = s.add_node(s.world(), "nParticle1", MFn::kTransform);
  const MObject shape = s.add_node(transform, "nParticleShape1", MFn::kNParticle);
  zykhost::generate_fountain(s, shape, 1, zykhost::fountain_seed);
  return s;
}

void dag_walk(benchmark::State& state) {
  const std::int64_t node_count = state.range(0);
  zykhost::set_current_scene(make_wide_scene(node_count));
  const MString name("nParticle1");
  for (auto _ : state) {
    MObject located;
    if (!find_particle_object(name, located)) {
      state.SkipWithError("the lookup did not find nParticleShape1");
      break;
    }
    benchmark::DoNotOptimize(located);
  }
  zykhost::set_current_scene(zykhost::scene());
  state.counters["per_node"] =
      benchmark::Counter(static_cast<double>(node_count) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetComplexityN(node_count);
}

}  // namespace

void register_dag_walk_benchmarks(const suite_options& options) {
  auto* b = benchmark::RegisterBenchmark("DagWalk", dag_walk);
  for (std::int64_t count : options.node_counts) b->Arg(count);
  b->ArgName("nodes")->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
  configure(b, options);
}

}  // namespace zyk_bench
