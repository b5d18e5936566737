// zyk_bench_block_size: the block size of zyk_write_options, measured. Writes N fountain
// particles to a scratch file through zyk_ofstream at each block size and thread count,
// against one compress2 call on the same body, and prints the best of 3 times and the
// sizes. The machine's own limit comes first: the threads each compressing a slice of the
// body alone.
//
//   zyk_bench_block_size [N]      (default 1000000)
#include <zlib.h>
#include <zykio/zyk_ofstream.hpp>
#include <zykio/zyk_write_options.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "deflate_at_once.hpp"
#include "fountain_records.hpp"
#include "hardware_threads.hpp"
#include "scratch_folder.hpp"
#include "stopwatch.hpp"

namespace {

// Writes the records with the given threads and block size; returns the body's size.
std::uintmax_t write_file(const std::string& path, const std::vector<export_record>& records,
                          unsigned threads, std::size_t block_size) {
  std::filesystem::remove(path);
  zykio::zyk_write_options options;
  options.threads = threads;
  options.block_size = block_size;
  zyk_bench::write_records(path, records, options);
  return zyk_bench::file_body_size(path);
}

// The machine's own limit: workers threads each compressing 1/workers of the body with one
// compress2 call, no blocks, no ordering.
double independent_slices(const std::vector<unsigned char>& body, unsigned workers) {
  return zyk_bench::seconds_of([&] {
    std::vector<std::thread> threads;
    const std::size_t slice = body.size() / workers;
    for (unsigned w = 0; w < workers; ++w) {
      threads.emplace_back([&body, slice, w] {
        std::vector<unsigned char> out(compressBound(static_cast<uLong>(slice)));
        uLongf size = static_cast<uLongf>(out.size());
        compress2(out.data(), &size, body.data() + w * slice, static_cast<uLong>(slice),
                  Z_DEFAULT_COMPRESSION);
      });
    }
    for (auto& t : threads) t.join();
  });
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned count =
      argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 1000000u;
  const std::vector<export_record> records = zyk_bench::fountain_records(count);
  const std::vector<unsigned char> body = zyk_bench::packed_body(records);
  const std::string path = zyk_bench::run_scratch_folder().file("probe.zyk");
  std::vector<unsigned char> out(compressBound(static_cast<uLong>(body.size())));
  std::size_t single_size = 0;
  const double single =
      zyk_bench::seconds_of([&] { single_size = zyk_bench::deflate_at_once(body, out); });
  const unsigned cores = zyk_bench::hardware_threads();
  std::printf("%u cores, %u particles, body %zu bytes; compress2: %.3f s, %lu bytes\n", cores,
              count, body.size(), single, static_cast<unsigned long>(single_size));
  for (unsigned workers : {4u, 8u, cores}) {
    double best = 1e30;
    for (int repeat = 0; repeat < 3; ++repeat)
      best = std::min(best, independent_slices(body, workers));
    std::printf("independent slices, %2u threads: %.3f s, ratio %.3f\n", workers, best,
                best / single);
  }
  // The repeats go round every setting in turn, so a change in the machine's load spreads
  // over all of them.
  const std::vector<std::size_t> block_sizes = {32u << 10,  64u << 10, 128u << 10, 256u << 10,
                                                512u << 10, 1u << 20,  2u << 20,   4u << 20};
  const std::vector<unsigned> thread_counts = {4u, 8u, cores};
  std::vector<double> best(block_sizes.size() * thread_counts.size(), 1e30);
  std::vector<std::uintmax_t> sizes(best.size());
  for (int repeat = 0; repeat < 3; ++repeat) {
    for (std::size_t b = 0; b < block_sizes.size(); ++b) {
      for (std::size_t t = 0; t < thread_counts.size(); ++t) {
        const std::size_t at = b * thread_counts.size() + t;
        const double seconds = zyk_bench::seconds_of(
            [&] { sizes[at] = write_file(path, records, thread_counts[t], block_sizes[b]); });
        best[at] = std::min(best[at], seconds);
      }
    }
  }
  std::printf("%8s %8s %9s %7s %12s %9s\n", "block", "threads", "seconds", "ratio", "bytes",
              "size+%");
  for (std::size_t b = 0; b < block_sizes.size(); ++b) {
    for (std::size_t t = 0; t < thread_counts.size(); ++t) {
      const std::size_t at = b * thread_counts.size() + t;
      std::printf("%7zuK %8u %9.3f %7.3f %12ju %+8.3f%%\n", block_sizes[b] >> 10, thread_counts[t],
                  best[at], best[at] / single, sizes[at],
                  100.0 * (static_cast<double>(sizes[at]) / single_size - 1));
    }
  }
  return 0;
}
