// The writer's own layers, each alone:
//   Convert/<pair>   one converter, called through its pointer with the export's arity,
//                    storing at the channel's (unaligned) place in 34-byte records;
//   RecordAssembly   write_next_particle with the five channels into a stream whose
//                    write_impl discards the record: converters, bindings and the calls.
#include <zykio/zyk_converter.hpp>
#include <zykio/zyk_ostream.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "benchmark_suite.hpp"
#include "fountain_records.hpp"

namespace zyk_bench {
namespace {

namespace data_types = zykio::data_types;

/// Source values for the converters: this many fountain particles, used over and over.
constexpr unsigned int sample_particles = 4096;

/// A stream that looks at each record and throws it away.
class discard_stream : public zykio::zyk_ostream {
  // Both calls make the compiler treat the record's bytes as read, so the stores that assembled
  // them cannot be dropped as dead.
  void write_impl(const char* record) override {
    benchmark::DoNotOptimize(record);
    benchmark::ClobberMemory();
  }
};

/// Runs converter over count-element groups of source, into records at offset.
template <class S>
void convert(benchmark::State& state, zykio::detail::write_converter converter,
             const std::vector<S>& source, std::size_t arity, std::size_t offset) {
  // Integer division keeps whole groups only. The colours of 4096 particles are 12288 floats, so
  // arity 3 gives 4096 groups and a buffer of 4096 * 34 = 139264 bytes.
  const std::size_t groups = source.size() / arity;
  std::vector<unsigned char> records(groups * export_record_size);
  // Hides the pointer's value from the optimizer, which could otherwise inline a converter it
  // knows and remove the indirect call being measured.
  benchmark::DoNotOptimize(converter);
  for (auto _ : state) {
    for (std::size_t g = 0; g < groups; ++g) {
      // The target advances by a whole record, the source by one group: with arity 3 and offset
      // 12, group 2 reads from element 6 and writes at byte 2 * 34 + 12 = 80.
      converter(records.data() + g * export_record_size + offset, source.data() + g * arity, arity);
    }
    // Each iteration stores the same bytes again; this makes those stores count as observed, so
    // they are not optimized away.
    benchmark::ClobberMemory();
  }
  // kIsRate divides the element count by the measured time and kInvert flips the result, giving
  // seconds per element: 12288 elements in 24.576 microseconds show as 2 ns.
  state.counters["per_element"] =
      benchmark::Counter(static_cast<double>(state.iterations() * groups * arity),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Lays the three components of each record side by side, the grouping convert steps through with
// arity 3.
std::vector<float> colours(const std::vector<export_record>& records) {
  std::vector<float> values;
  for (const export_record& r : records) values.insert(values.end(), r.color, r.color + 3);
  return values;
}

std::vector<float> positions(const std::vector<export_record>& records) {
  std::vector<float> values;
  for (const export_record& r : records) values.insert(values.end(), r.position, r.position + 3);
  return values;
}

std::vector<double> densities(const std::vector<export_record>& records) {
  std::vector<double> values;
  for (const export_record& r : records) values.push_back(r.density);
  return values;
}

std::vector<std::uint16_t> ids(const std::vector<export_record>& records) {
  std::vector<std::uint16_t> values;
  for (const export_record& r : records) values.push_back(r.id);
  return values;
}

void float_to_half(benchmark::State& state) {
  const auto source = colours(fountain_sample_of(sample_particles).records);
  // Three floats become three 2-byte halves in bytes 12 to 17 of the packed record, directly after
  // the 12 bytes of position.
  convert(state, zykio::detail::get_write_converter<float>(data_types::float16), source, 3, 12);
}

void float_to_float(benchmark::State& state) {
  const auto source = positions(fountain_sample_of(sample_particles).records);
  convert(state, zykio::detail::get_write_converter<float>(data_types::float32), source, 3, 0);
}

void double_to_double(benchmark::State& state) {
  const auto source = densities(fountain_sample_of(sample_particles).records);
  // The double takes bytes 24 to 31. In the second record it starts at 34 + 24 = 58, which is not
  // a multiple of 8.
  convert(state, zykio::detail::get_write_converter<double>(data_types::float64), source, 1, 24);
}

void uint16_to_uint16(benchmark::State& state) {
  const auto source = ids(fountain_sample_of(sample_particles).records);
  convert(state, zykio::detail::get_write_converter<std::uint16_t>(data_types::uint16), source, 1,
          32);
}

void record_assembly(benchmark::State& state) {
  const std::vector<export_record>& records = fountain_sample_of(sample_particles).records;
  discard_stream stream;
  export_record staging;
  bind_export_record(stream, staging);
  for (auto _ : state) {
    for (const export_record& record : records) {
      // This copy runs inside the timed loop, so per_particle includes it as well as the assembly.
      staging = record;
      stream.write_next_particle();
    }
  }
  state.counters["per_particle"] =
      benchmark::Counter(static_cast<double>(state.iterations() * records.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

void register_layer_benchmarks(const suite_options& options) {
  // The arity in each name is plain text and must be kept in step with the value its function
  // passes to convert.
  configure(benchmark::RegisterBenchmark("Convert/float_to_half/arity:3", float_to_half), options);
  configure(benchmark::RegisterBenchmark("Convert/float_to_float/arity:3", float_to_float),
            options);
  configure(benchmark::RegisterBenchmark("Convert/double_to_double/arity:1", double_to_double),
            options);
  configure(benchmark::RegisterBenchmark("Convert/uint16_to_uint16/arity:1", uint16_to_uint16),
            options);
  configure(benchmark::RegisterBenchmark("RecordAssembly/export_channels", record_assembly),
            options);
}

}  // namespace zyk_bench
