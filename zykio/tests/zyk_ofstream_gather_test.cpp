// The single zlib stream gathers records and hands deflate many at once, raw, adding the zlib
// header and Adler-32 itself. Its file must be byte for byte the file of the road it
// replaced: one deflate call per record (Z_NO_FLUSH) on a zlib stream, then Z_FINISH. These
// tests take that road themselves, over the same records packed by the same converters, and
// compare whole files: around the gathering buffer's size, past the output buffer, and over
// tables of every channel type and width.
#include <zykio/zyk_ofstream.hpp>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "zyk_export_record.hpp"
#include "zyk_file_support.hpp"
#include "zykio/src/gather_size.hpp"

namespace fs = std::filesystem;
namespace data_types = zykio::data_types;
using zyk_test::bytes;

namespace {

/// Keeps every record it is given, back to back: the bytes the file's body compresses.
class record_capture : public zykio::zyk_ostream {
 public:
  bytes packed;
  std::uint64_t record_size() const { return layout.size(); }

 private:
  void write_impl(const char* record) override {
    packed.insert(packed.end(), record, record + layout.size());
  }
};

/// The road the writer took before it gathered: a zlib stream at `level`, one deflate call
/// per record of the packed bytes, then the finish.
bytes deflate_each_record(const bytes& packed, std::uint64_t record_size, std::uint64_t count,
                          int level) {
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, level), Z_OK);
  bytes out;
  unsigned char chunk[16384];
  auto run = [&](int flush) {
    int result;
    do {
      z.next_out = chunk;
      z.avail_out = sizeof chunk;
      result = deflate(&z, flush);
      EXPECT_NE(result, Z_STREAM_ERROR);
      out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  };
  for (std::uint64_t i = 0; i < count; ++i) {
    z.next_in = const_cast<Bytef*>(packed.data() + i * record_size);
    z.avail_in = static_cast<uInt>(record_size);
    run(Z_NO_FLUSH);
  }
  run(Z_FINISH);
  deflateEnd(&z);
  return out;
}

/// One channel of a table; its source is of the channel's own element type.
struct channel_spec {
  std::string name;
  data_types::enum_t type;
  std::uint64_t arity;
};

template <std::size_t... Code>
void bind_raw(zykio::zyk_ostream& stream, const channel_spec& c, const unsigned char* source,
              std::index_sequence<Code...>) {
  (void)std::initializer_list<int>{
      (c.type == static_cast<data_types::enum_t>(Code)
           ? (stream.bind(c.name,
                          reinterpret_cast<const data_types::element_type_t<
                              static_cast<data_types::enum_t>(Code)>*>(source),
                          c.arity, c.type),
              0)
           : 0)...};
}

/// A table's channels bound to source buffers that change with every particle: some bytes
/// repeat (so deflate finds matches), some do not.
struct bound_table {
  std::vector<channel_spec> channels;
  std::vector<bytes> sources;

  explicit bound_table(std::vector<channel_spec> table) : channels(std::move(table)) {
    for (const channel_spec& c : channels)
      sources.emplace_back(data_types::sizes[c.type] * c.arity + 1);  // +1: never empty
  }
  void bind_to(zykio::zyk_ostream& stream) const {
    for (std::size_t i = 0; i < channels.size(); ++i)
      bind_raw(stream, channels[i], sources[i].data(),
               std::make_index_sequence<data_types::type_count>{});
  }
  void fill(std::uint64_t particle) {
    std::uint64_t state = particle * 0x9E3779B97F4A7C15ull + 1;
    for (bytes& source : sources) {
      for (std::size_t i = 0; i < source.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Half the bytes from a small alphabet, a quarter steady, a quarter noise.
        const unsigned kind = static_cast<unsigned>(i % 4);
        source[i] = static_cast<unsigned char>(kind < 2 ? state % 5 : kind == 2 ? i : state);
      }
    }
  }
};

/// Every element type once, widths 1 to 4, so that elements sit at odd offsets.
std::vector<channel_spec> every_type_table() {
  using namespace data_types;
  return {{"u8", uint8, 1},    {"i16", int16, 3},   {"i32", int32, 2},   {"i64", int64, 1},
          {"f16", float16, 3}, {"f32", float32, 4}, {"f64", float64, 2}, {"u16", uint16, 1},
          {"u32", uint32, 3},  {"u64", uint64, 1},  {"i8", int8, 2}};
}

struct table_case {
  const char* name;
  std::vector<channel_spec> channels;
};

std::vector<table_case> table_cases() {
  std::vector<channel_spec> export_table;
  for (const zyk_test::export_channel& c : zyk_test::export_channels)
    export_table.push_back({c.name, c.type, c.arity});
  return {
      {"export channels (34 bytes)", export_table},
      {"every type, widths 1 to 4", every_type_table()},
      {"one byte", {{"b", data_types::uint8, 1}}},
      {"no channels (empty records)", {}},
      {"a channel of no bytes", {{"none", data_types::float64, 0}}},
      // A record larger than the gathering buffer goes to deflate on its own.
      {"records larger than the buffer",
       {{"big", data_types::float32, zykio::detail::gather_size / 4 + 3}}},
  };
}

/// Record counts around whole buffers of records, and one large count; from 0.
std::vector<std::uint64_t> counts_for(std::uint64_t record_size, std::uint64_t large_bytes) {
  const std::uint64_t per_buffer =
      record_size == 0 ? 1000
                       : std::max<std::uint64_t>(zykio::detail::gather_size / record_size, 1);
  std::vector<std::uint64_t> counts{0, 1, 2};
  for (std::uint64_t buffers : {1, 2, 3})
    for (std::uint64_t near :
         {per_buffer * buffers - 1, per_buffer * buffers, per_buffer * buffers + 1})
      counts.push_back(near);
  counts.push_back(record_size == 0 ? 100000 : large_bytes / record_size + 7);
  return counts;
}

/// How a test hands the records to the stream.
enum class feed { one_by_one, in_runs };

/// Writes count particles of the table to path, fed as asked, with the given options;
/// returns the records as the converters pack them.
bytes write_table(const fs::path& path, bound_table& table, std::uint64_t count, feed how,
                  const zykio::zyk_write_options& options) {
  record_capture capture;
  table.bind_to(capture);
  zykio::zyk_ofstream stream;
  table.bind_to(stream);
  stream.open(path.string(), options);
  for (std::uint64_t i = 0; i < count; ++i) {
    table.fill(i);
    capture.write_next_particle();
    if (how == feed::one_by_one) stream.write_next_particle();
  }
  if (how == feed::in_runs) {
    // Runs shorter than a buffer, a whole buffer's and longer, one after another.
    const std::uint64_t size = capture.record_size();
    const std::uint64_t per_buffer = size == 0 ? 1 : zykio::detail::gather_size / size + 1;
    const std::uint64_t runs[] = {1, per_buffer - 1, 3, 2 * per_buffer + 5, per_buffer, 2};
    std::uint64_t written = 0;
    for (std::size_t r = 0; written < count; ++r) {
      const std::uint64_t run = std::min(runs[r % 6], count - written);
      stream.write_records(reinterpret_cast<const char*>(capture.packed.data() + written * size),
                           run);
      written += run;
    }
  }
  stream.close();
  return capture.packed;
}

/// The file the per-record road gives: the stream's header and table, which the gathering
/// leaves alone, and the body deflate_each_record makes.
bytes per_record_file(const bytes& written, std::size_t body_offset, const bytes& packed,
                      std::uint64_t record_size, std::uint64_t count, int level) {
  bytes file(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(body_offset));
  const bytes body = deflate_each_record(packed, record_size, count, level);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

struct road {
  const char* name;
  zykio::zyk_compression compression;
  int zlib_level;
};

/// The roads through the single zlib stream: standard, and fast where this build has no
/// ISA-L (ISA-L's stream is another road, with bytes of its own).
std::vector<road> zlib_roads() {
  std::vector<road> roads{{"standard", zykio::zyk_compression::standard, Z_DEFAULT_COMPRESSION}};
  if (!zykio::fast_compression_uses_isal())
    roads.push_back({"fast (zlib level 1)", zykio::zyk_compression::fast, 1});
  return roads;
}

void expect_per_record_bytes(feed how, std::uint64_t large_bytes) {
  const fs::path path = zyk_test::scratch_dir() / "gathered.zyk";
  for (const road& r : zlib_roads()) {
    zykio::zyk_write_options options;
    options.compression = r.compression;
    for (const table_case& t : table_cases()) {
      bound_table table(t.channels);
      const std::size_t body_offset = 68 + 44 * t.channels.size();
      std::uint64_t record_size = 0;
      for (const channel_spec& c : t.channels) record_size += data_types::sizes[c.type] * c.arity;
      for (std::uint64_t count : counts_for(record_size, large_bytes)) {
        SCOPED_TRACE(std::string(r.name) + ", " + t.name + ", " + std::to_string(count) +
                     " records");
        const bytes packed = write_table(path, table, count, how, options);
        ASSERT_EQ(packed.size(), count * record_size);
        const bytes file = zyk_test::read_file(path);
        ASSERT_GE(file.size(), body_offset);
        EXPECT_EQ(zyk_test::read_le64(file, 48), static_cast<std::int64_t>(count));
        const bool same =
            file == per_record_file(file, body_offset, packed, record_size, count, r.zlib_level);
        EXPECT_TRUE(same) << "the gathered body differs from one deflate call per record";
      }
    }
  }
}

// Past the 512 KiB output buffer several times at the large count (2 MiB of records).
TEST(ZykOfstreamGather, RecordByRecordGivesTheBytesOfOneDeflateCallPerRecord) {
  expect_per_record_bytes(feed::one_by_one, 2 << 20);
}

// write_records with runs of many sizes: some join the buffer, some go to deflate directly.
TEST(ZykOfstreamGather, RunsOfRecordsGiveTheBytesOfOneDeflateCallPerRecord) {
  expect_per_record_bytes(feed::in_runs, 2 << 20);
}

// The export command's own files: its staging record through the five channels, floats into
// halves, as zyk_export_record.hpp writes them, at the fountain's record count.
TEST(ZykOfstreamGather, ExportFilesGiveTheBytesOfOneDeflateCallPerRecord) {
  const fs::path path = zyk_test::scratch_dir() / "export.zyk";
  std::vector<zyk_test::export_record> records(300000);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const float t = static_cast<float>(i) * 0.001f;
    records[i].position[0] = t;
    records[i].position[1] = 2.0f * t - t * t;
    records[i].position[2] = static_cast<float>(i % 17) * 0.25f;
    records[i].color[0] = 0.5f;
    records[i].color[1] = static_cast<float>(i % 100) / 100.0f;
    records[i].velocity[2] = -9.8f * t;
    records[i].density = 1.0 / static_cast<double>(i + 1);
    records[i].id = static_cast<std::uint16_t>(i);
  }
  zyk_test::write_export_file(path, records);

  record_capture capture;
  zyk_test::export_record staging;
  staging.bind_to(capture);
  for (const zyk_test::export_record& record : records) {
    staging = record;
    capture.write_next_particle();
  }
  const bytes file = zyk_test::read_file(path);
  EXPECT_TRUE(file == per_record_file(file, 288, capture.packed, 34, records.size(),
                                      Z_DEFAULT_COMPRESSION));
}

}  // namespace
