// The writer against the compression limit: zyk_ofstream writing N fountain particles
// through the export's five channels, paired in every iteration with one compress2 call
// (level -1) on the identical body already in memory. The ratio writer/zlib is what the
// writer adds on top of the compression it cannot avoid.
//
// Some of those additions alone: WriterOpenClose, the fixed cost of one file;
// WriterToDevNull, the writer without the file system; PerRecordDeflate, the same body fed
// to deflate 34 bytes per call into memory (the writer's road before it gathered records),
// against the same single call.
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmark_suite.hpp"
#include "deflate_at_once.hpp"
#include "fountain_records.hpp"
#include "paired_timing.hpp"
#include "scratch_folder.hpp"
#include "stopwatch.hpp"

namespace zyk_bench {
namespace {

/// Feeds body to one deflate stream record_size bytes per call, as the writer once did.
std::size_t deflate_per_record(const std::vector<unsigned char>& body,
                               std::vector<unsigned char>& out, std::size_t record_size) {
  z_stream stream{};
  if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw std::runtime_error("deflateInit failed");
  }
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  for (std::size_t at = 0; at < body.size(); at += record_size) {
    stream.next_in = const_cast<Bytef*>(body.data() + at);
    stream.avail_in = static_cast<uInt>(record_size);
    if (deflate(&stream, Z_NO_FLUSH) != Z_OK) throw std::runtime_error("deflate failed");
  }
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate failed");
  const std::size_t size = stream.total_out;
  deflateEnd(&stream);
  return size;
}

/// Times the candidate (which returns its own seconds) against the single call; the
/// iteration's time is the candidate's. Sets the counters shared by these benchmarks.
template <class Candidate>
void run_against_deflate(benchmark::State& state, const fountain_sample& sample,
                         Candidate&& candidate) {
  std::vector<unsigned char> compressed(compressBound(static_cast<uLong>(sample.body.size())));
  std::size_t zlib_size = 0;
  const paired_seconds seconds = time_in_pairs(state, candidate, [&] {
    return seconds_of([&] { zlib_size = deflate_at_once(sample.body, compressed); });
  });
  const double iterations = static_cast<double>(state.iterations());
  const double bytes = static_cast<double>(sample.body.size()) * iterations;
  state.SetItemsProcessed(static_cast<std::int64_t>(sample.count * iterations));
  state.counters["MB/s"] = bytes / seconds.own / 1e6;
  state.counters["zlib_MB/s"] = bytes / seconds.reference / 1e6;
  state.counters["zlib_bytes"] = static_cast<double>(zlib_size);
  state.counters["zlib_frac"] = static_cast<double>(zlib_size) / sample.body.size();
  state.counters["ratio"] = seconds.own / seconds.reference;
}

void writer_against_deflate(benchmark::State& state) {
  const fountain_sample& sample = fountain_sample_of(static_cast<unsigned int>(state.range(0)));
  const std::string path = run_scratch_folder().file("writer.zyk");
  // The file of the previous iteration is removed untimed: cutting an existing file to length
  // 0 is the file system's work, not the writer's.
  run_against_deflate(state, sample, [&] {
    std::filesystem::remove(path);
    return seconds_of([&] { write_records(path, sample.records); });
  });
  state.counters["file_body"] = static_cast<double>(file_body_size(path));
  state.SetComplexityN(state.range(0));
}

// The same writer with the file system left out: the stream writes to /dev/null, which
// takes every write and seek. The gap to WriterAgainstDeflate is the cost of the file.
void writer_to_null_against_deflate(benchmark::State& state) {
  const fountain_sample& sample = fountain_sample_of(static_cast<unsigned int>(state.range(0)));
  run_against_deflate(state, sample, [&] {
    return seconds_of([&] { write_records("/dev/null", sample.records); });
  });
}

// The cost every file pays once, whatever its size: create, header and table, start and
// finish the compressor, patch the count, close. It shows in the ratio at small N.
void writer_open_close(benchmark::State& state) {
  const std::string path = run_scratch_folder().file("empty.zyk");
  const std::vector<export_record> none;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(path);
    state.ResumeTiming();
    write_records(path, none);
  }
}

void per_record_deflate_against_deflate(benchmark::State& state) {
  const fountain_sample& sample = fountain_sample_of(static_cast<unsigned int>(state.range(0)));
  std::vector<unsigned char> out(compressBound(static_cast<uLong>(sample.body.size())));
  std::size_t size = 0;
  run_against_deflate(state, sample, [&] {
    return seconds_of([&] { size = deflate_per_record(sample.body, out, export_record_size); });
  });
  state.counters["file_body"] = static_cast<double>(size);
}

}  // namespace

void register_writer_benchmarks(const suite_options& options) {
  auto* writer = benchmark::RegisterBenchmark("WriterAgainstDeflate", writer_against_deflate);
  auto* to_null =
      benchmark::RegisterBenchmark("WriterToDevNullAgainstDeflate", writer_to_null_against_deflate);
  auto* per_record = benchmark::RegisterBenchmark("PerRecordDeflateAgainstDeflate",
                                                  per_record_deflate_against_deflate);
  for (auto* b : {writer, to_null, per_record}) {
    for (std::int64_t count : options.particle_counts) b->Arg(count);
    b->ArgName("particles")->UseManualTime()->Unit(benchmark::kMillisecond);
    configure(b, options);
  }
  writer->Complexity(benchmark::oN);
  configure(benchmark::RegisterBenchmark("WriterOpenClose/no_particles", writer_open_close)
                ->Unit(benchmark::kMicrosecond),
            options);
}

}  // namespace zyk_bench
