// zyk_bench_memory: writes N particles to a ZYK file, for measuring the writer's peak
// memory with /usr/bin/time -v at different N.
//
//   zyk_bench_memory N OUTPUT.zyk [THREADS]
//
// THREADS is zyk_write_options::threads (0: one per hardware thread); without it the file
// is written as open(path) writes it, by the single stream.
//
// The particles are the fountain's first 100000, repeated; that sample is made before
// writing starts and is the same at every N, so only the writer can make the peak grow.
#include <zykio/zyk_ofstream.hpp>
#include <zykio/zyk_write_options.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "fountain_records.hpp"

namespace {

constexpr unsigned int sample_particles = 100'000;

void write_repeated(const std::string& path, unsigned long long count,
                    const std::vector<export_record>& sample,
                    const zykio::zyk_write_options& options) {
  zykio::zyk_ofstream stream;
  export_record staging;
  bind_export_record(stream, staging);
  stream.open(path, options);
  for (unsigned long long i = 0; i < count; ++i) {
    staging = sample[i % sample.size()];
    stream.write_next_particle();
  }
  stream.close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: zyk_bench_memory N OUTPUT.zyk [THREADS]\n");
    return 2;
  }
  char* end = nullptr;
  const unsigned long long count = std::strtoull(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0') {
    std::fprintf(stderr, "zyk_bench_memory: N must be a particle count, not \"%s\"\n", argv[1]);
    return 2;
  }
  zykio::zyk_write_options options;
  if (argc == 4) {
    const unsigned long threads = std::strtoul(argv[3], &end, 10);
    if (end == argv[3] || *end != '\0' || threads > 4096) {
      std::fprintf(stderr, "zyk_bench_memory: THREADS must be 0 to 4096, not \"%s\"\n", argv[3]);
      return 2;
    }
    options.threads = static_cast<unsigned>(threads);
  }
  try {
    write_repeated(argv[2], count, zyk_bench::fountain_records(sample_particles), options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zyk_bench_memory: %s: %s\n", argv[2], error.what());
    return 1;
  }
  return 0;
}
