// zyk_bench_memory: writes N particles to a ZYK file, for measuring the writer's peak
// memory with /usr/bin/time -v at different N.
//
//   zyk_bench_memory N OUTPUT.zyk
//
// The particles are the fountain's first 100000, repeated; that sample is made before
// writing starts and is the same at every N, so only the writer can make the peak grow.
#include <zykio/zyk_ofstream.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "fountain_records.hpp"

namespace {

constexpr unsigned int sample_particles = 100'000;

void write_repeated(const std::string& path, unsigned long long count,
                    const std::vector<export_record>& sample) {
  zykio::zyk_ofstream stream;
  export_record staging;
  bind_export_record(stream, staging);
  stream.open(path);
  for (unsigned long long i = 0; i < count; ++i) {
    staging = sample[i % sample.size()];
    stream.write_next_particle();
  }
  stream.close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zyk_bench_memory N OUTPUT.zyk\n");
    return 2;
  }
  char* end = nullptr;
  const unsigned long long count = std::strtoull(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0') {
    std::fprintf(stderr, "zyk_bench_memory: N must be a particle count, not \"%s\"\n", argv[1]);
    return 2;
  }
  try {
    write_repeated(argv[2], count, zyk_bench::fountain_records(sample_particles));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zyk_bench_memory: %s: %s\n", argv[2], error.what());
    return 1;
  }
  return 0;
}
