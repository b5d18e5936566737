// zyk_bench_block_size: the parallel compressor's block size, measured. Compresses the
// packed body of N fountain particles into memory at each block size and worker count,
// against one compress2 call on the same body, and prints times and sizes.
//
//   zyk_bench_block_size [N]      (default 1000000)
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "fountain_records.hpp"
#include "parallel_deflater.hpp"
#include "stopwatch.hpp"

namespace {

std::size_t compress_parallel(const std::vector<unsigned char>& body, unsigned workers,
                              std::size_t block_size) {
  std::size_t size = 0;
  zykio::detail::parallel_deflater deflater(
      workers, block_size, "probe", [&size](const unsigned char*, std::size_t n) { size += n; });
  for (std::size_t at = 0; at < body.size(); at += zyk_bench::export_record_size)
    deflater.write(body.data() + at, zyk_bench::export_record_size);
  deflater.finish();
  deflater.end();
  return size;
}

// The machine's own limit: workers threads each compressing 1/workers of the body with one
// compress2 call, no blocks, no ordering.
double independent_slices(const std::vector<unsigned char>& body, unsigned workers) {
  return zyk_bench::seconds_of([&] {
    std::vector<std::thread> threads;
    const std::size_t slice = body.size() / workers;
    for (unsigned w = 0; w < workers; ++w)
      threads.emplace_back([&body, slice, w] {
        std::vector<unsigned char> out(compressBound(static_cast<uLong>(slice)));
        uLongf size = static_cast<uLongf>(out.size());
        compress2(out.data(), &size, body.data() + w * slice, static_cast<uLong>(slice),
                  Z_DEFAULT_COMPRESSION);
      });
    for (auto& t : threads) t.join();
  });
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned count =
      argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 1000000u;
  const std::vector<unsigned char> body =
      zyk_bench::packed_body(zyk_bench::fountain_records(count));
  std::vector<unsigned char> out(compressBound(static_cast<uLong>(body.size())));
  uLongf single_size = 0;
  const double single = zyk_bench::seconds_of([&] {
    single_size = static_cast<uLongf>(out.size());
    if (compress2(out.data(), &single_size, body.data(), static_cast<uLong>(body.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
      throw std::runtime_error("compress2 failed");
  });
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf("%u cores, %u particles, body %zu bytes; compress2: %.3f s, %lu bytes\n", cores,
              count, body.size(), single, static_cast<unsigned long>(single_size));
  for (unsigned workers : {4u, 8u, cores}) {
    double best = 1e30;
    for (int repeat = 0; repeat < 3; ++repeat)
      best = std::min(best, independent_slices(body, workers));
    std::printf("independent slices, %2u threads: %.3f s, ratio %.3f\n", workers, best,
                best / single);
  }
  std::printf("%8s %8s %9s %7s %12s %9s\n", "block", "workers", "seconds", "ratio", "bytes",
              "size+%");
  for (std::size_t block :
       {32u << 10, 64u << 10, 128u << 10, 256u << 10, 512u << 10, 1u << 20, 2u << 20, 4u << 20}) {
    for (unsigned workers : {4u, 8u, cores}) {
      std::size_t size = 0;
      double best = 1e30;
      for (int repeat = 0; repeat < 3; ++repeat)
        best = std::min(
            best, zyk_bench::seconds_of([&] { size = compress_parallel(body, workers, block); }));
      std::printf("%7zuK %8u %9.3f %7.3f %12zu %+8.3f%%\n", block >> 10, workers, best,
                  best / single, size, 100.0 * (double(size) / single_size - 1));
    }
  }
  return 0;
}
