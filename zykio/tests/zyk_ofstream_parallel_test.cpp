// zyk_ofstream with write options: the body compressed by worker threads is one zlib
// stream, and the file is the single stream's in everything but the compressed bytes.
#include <zykio/zyk_ifstream.hpp>
#include <zykio/zyk_ofstream.hpp>
#include <zykio/zyk_write_options.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "zyk_export_particles.hpp"
#include "zyk_export_record.hpp"
#include "zyk_file_support.hpp"

namespace fs = std::filesystem;
using namespace zykio;
using testing::ThrowsMessage;
using namespace zyk_test;

namespace {

struct parallel_case {
  const char* name;
  unsigned threads;
  std::size_t block_size;
  std::uint32_t records;
};

// The case's name, so test names stay the same from build to build.
void PrintTo(const parallel_case& c, std::ostream* out) {
  *out << c.name;
}

class ZykOfstreamParallel : public ::testing::TestWithParam<parallel_case> {};

// Header, table and decoded body are the single stream's; the body is one zlib stream
// with nothing after it.
TEST_P(ZykOfstreamParallel, FileIsTheSingleStreamsButForTheCompressedBytes) {
  const parallel_case& c = GetParam();
  const fs::path dir = zyk_test::scratch_dir();
  write_export(dir / "single.zyk", c.records, nullptr);
  const zyk_write_options options = write_options(c.threads, c.block_size);
  write_export(dir / "parallel.zyk", c.records, &options);

  expect_same_but_compressed(zyk_test::read_file(dir / "single.zyk"),
                             zyk_test::read_file(dir / "parallel.zyk"), c.records);
}

// 34-byte records: 4096 * 34 fills blocks of 34 KiB exactly; 64 KiB blocks split records.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ZykOfstreamParallel,
    ::testing::Values(parallel_case{"NoRecords", 2, 65536, 0},
                      parallel_case{"OneRecord", 2, 65536, 1},
                      parallel_case{"PartOfOneBlock", 4, 65536, 1000},
                      parallel_case{"RecordsFillingBlocksExactly", 3, 34 * 1024, 4096 * 8},
                      parallel_case{"RecordsSplitByBlocks", 2, 65536, 30001},
                      parallel_case{"ManyThreadsManyBlocks", 8, 32768, 60000},
                      parallel_case{"OneThreadPerHardwareThread", 0, 65536, 60000},
                      parallel_case{"OneThreadIsTheSingleStream", 1, 65536, 30001}),
    [](const ::testing::TestParamInfo<parallel_case>& info) { return info.param.name; });

TEST(ZykOfstreamParallelFile, OneThreadWritesExactlyTheSingleStreamsFile) {
  const fs::path dir = zyk_test::scratch_dir();
  write_export(dir / "single.zyk", 5000, nullptr);
  const zyk_write_options options;  // the defaults
  write_export(dir / "options.zyk", 5000, &options);
  EXPECT_TRUE(zyk_test::read_file(dir / "single.zyk") == zyk_test::read_file(dir / "options.zyk"));
}

// An independent decoder: Debian's Python reads the body as one zlib stream that ends at
// the end of the file, and finds the same bytes.
TEST(ZykOfstreamParallelFile, PythonsZlibReadsTheBodyAsOneStream) {
#if defined(_WIN32)
  GTEST_SKIP() << "Debian's Python is for the Linux build";
#endif
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path path = dir / "python.zyk";
  const zyk_write_options options = write_options(3, 32768);
  write_export(path, 20000, &options);
  const zyk_test::inflated body =
      zyk_test::inflate_body(zyk_test::read_file(path), export_body_offset);
  const uLong expected_crc = crc32_of(body.data);

  const std::string command =
      python_on_body(path, "print(d.eof, len(d.unused_data), len(out), zlib.crc32(out))");
  EXPECT_EQ("True 0 " + std::to_string(20000 * export_record_size) + " " +
                std::to_string(expected_crc) + "\n",
            first_output_line(command));
}

TEST(ZykOfstreamParallelFile, BlockSizeOutsideItsRangeIsRefusedBeforeTheFileIsMade) {
  const fs::path dir = zyk_test::scratch_dir();
  for (const std::size_t block_size : {std::size_t{0}, zyk_write_options::max_block_size + 1}) {
    SCOPED_TRACE(block_size);
    const fs::path path = dir / ("refused-" + std::to_string(block_size) + ".zyk");
    float x = 0;
    zyk_ofstream stream;
    stream.bind("x", &x, 1, data_types::float32);
    try {
      stream.open(path.string(), write_options(2, block_size));
      FAIL() << "expected an invalid_argument";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ("Invalid block size " + std::to_string(block_size) + " for output stream \"" +
                    path.string() + "\": from 1 to 1073741824 bytes",
                std::string(e.what()));
    }
    EXPECT_FALSE(fs::exists(path));
    // The stream is still Idle with its channels: a valid open works.
    stream.open(path.string(), write_options(2, 4096));
    stream.write_next_particle();
    stream.close();
    EXPECT_EQ(1, zyk_test::read_le64(zyk_test::read_file(path), 48));
  }
}

// A stream destroyed while its workers hold blocks finishes the file as close() would.
TEST(ZykOfstreamParallelFile, DestructionWhileWritingCompletesTheFile) {
  const fs::path path = zyk_test::scratch_dir() / "destroyed.zyk";
  {
    zyk_ofstream stream;
    zyk_test::export_record record;
    record.bind_to(stream);
    stream.open(path.string(), write_options(4, 16384));
    for (std::uint32_t i = 0; i < 20000; ++i) {
      fill_particle(record, i);
      stream.write_next_particle();
    }
  }
  const bytes file = zyk_test::read_file(path);
  EXPECT_EQ(20000, zyk_test::read_le64(file, 48));
  const zyk_test::inflated body = zyk_test::inflate_body(file, export_body_offset);
  EXPECT_TRUE(body.stream_ended);
  EXPECT_EQ(20000u * export_record_size, body.data.size());
}

// A full disk: the first blocks to reach the file fail in write_next_particle with the
// single stream's failure; the file is given up, and every later call says so.
TEST(ZykOfstreamParallelFile, FullDeviceFailsMidFileWithTheStreamFailure) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string full = full_device_failure();
  const std::string given_up = full_device_given_up();
  zyk_ofstream stream;
  zyk_test::export_record record;
  record.bind_to(stream);
  stream.open("/dev/full", write_options(2, 16384));
  EXPECT_EQ(full, first_write_failure(stream, record, 100000));
  EXPECT_THAT([&] { stream.write_next_particle(); }, ThrowsMessage<zyk_file_failure>(given_up));
  EXPECT_THAT([&] { stream.close(); }, ThrowsMessage<zyk_file_failure>(given_up));
  // A small file meets the full disk in close instead.
  zyk_ofstream small;
  record.bind_to(small);
  small.open("/dev/full", write_options(2, 16384));
  small.write_next_particle();
  try {
    small.close();
    ADD_FAILURE() << "close succeeded";
  } catch (const std::ios_base::failure& e) {
    EXPECT_EQ(full, e.what());
  }
  EXPECT_THAT([&] { small.close(); }, ThrowsMessage<zyk_file_failure>(given_up));
  EXPECT_THAT([&] { small.write_next_particle(); }, ThrowsMessage<zyk_file_failure>(given_up));
}

// -- write_records: packed records in, on either road -------------------------------------

// The records of a file as stored, read back through the reader's raw road.
std::vector<char> stored_records(const fs::path& path) {
  zyk_ifstream in;
  in.open(path.string());
  std::vector<char> records(static_cast<std::size_t>(in.particle_count()) * in.record_size());
  const std::uint64_t read = in.read_records(records.data(), in.particle_count());
  EXPECT_EQ(read, static_cast<std::uint64_t>(in.particle_count()));
  return records;
}

// Writes `records` (packed export records) `per_call` at a time; options absent: open(path).
void write_packed(const fs::path& path, const std::vector<char>& records, std::uint64_t per_call,
                  const zyk_write_options* options) {
  zyk_ofstream stream;
  zyk_test::export_record unread;  // declares the channels; write_records reads no variable
  unread.bind_to(stream);
  if (options) {
    stream.open(path.string(), *options);
  } else {
    stream.open(path.string());
  }
  const std::uint64_t count = records.size() / export_record_size;
  for (std::uint64_t at = 0; at < count; at += per_call) {
    stream.write_records(records.data() + at * export_record_size, std::min(per_call, count - at));
  }
  stream.close();
}

struct records_case {
  const char* name;
  const zyk_write_options* options;  ///< nullptr: open(path)
  std::uint32_t records;
  std::uint64_t per_call;
};

const zyk_write_options four_threads = write_options(4, 32768);

// The same records give the same file, byte for byte, written one particle at a time or
// as packed records in calls of any size, on the single road and on the parallel one.
TEST(ZykOfstreamWriteRecords, GiveTheFileThatBindAndWriteGive) {
  const records_case cases[] = {
      {"single, none", nullptr, 0, 1},
      {"single, one at a time", nullptr, 3001, 1},
      {"single, 7 a call", nullptr, 3001, 7},
      {"single, all at once", nullptr, 60000, 60000},
      {"parallel, 7 a call", &four_threads, 30001, 7},
      {"parallel, blocks split", &four_threads, 60000, 4099},
      {"parallel, all at once", &four_threads, 60000, 60000},
  };
  const fs::path dir = zyk_test::scratch_dir();
  for (const records_case& c : cases) {
    SCOPED_TRACE(c.name);
    write_export(dir / "bound.zyk", c.records, c.options);
    const std::vector<char> records = stored_records(dir / "bound.zyk");
    ASSERT_EQ(records.size(), std::size_t{c.records} * export_record_size);
    write_packed(dir / "packed.zyk", records, c.per_call, c.options);
    EXPECT_TRUE(zyk_test::read_file(dir / "packed.zyk") == zyk_test::read_file(dir / "bound.zyk"));
  }
}

// Records and particles mix in one file, in the order written.
TEST(ZykOfstreamWriteRecords, MixWithWriteNextParticle) {
  const fs::path dir = zyk_test::scratch_dir();
  write_export(dir / "bound.zyk", 10, nullptr);
  const std::vector<char> records = stored_records(dir / "bound.zyk");
  zyk_ofstream stream;
  zyk_test::export_record record;
  record.bind_to(stream);
  stream.open((dir / "mixed.zyk").string());
  stream.write_records(records.data(), 4);
  for (std::uint32_t i = 4; i < 6; ++i) {
    fill_particle(record, i);
    stream.write_next_particle();
  }
  stream.write_records(records.data() + 6 * export_record_size, 4);
  stream.close();
  EXPECT_TRUE(zyk_test::read_file(dir / "mixed.zyk") == zyk_test::read_file(dir / "bound.zyk"));
}

// Without an open file the call is refused and the stream can still open and write.
TEST(ZykOfstreamWriteRecords, RefusedWithoutAnOpenFile) {
  const fs::path dir = zyk_test::scratch_dir();
  zyk_ofstream stream;
  zyk_test::export_record record;
  record.bind_to(stream);
  const char packed[export_record_size] = {};
  try {
    stream.write_records(packed, 1);
    ADD_FAILURE() << "no exception";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Cannot write records: no file is open for writing");
  }
  stream.open((dir / "after.zyk").string());
  stream.write_records(packed, 1);
  stream.close();
  EXPECT_EQ(1, zyk_test::read_le64(zyk_test::read_file(dir / "after.zyk"), 48));
  EXPECT_THROW(stream.write_records(packed, 1), std::logic_error);  // closed
}

}  // namespace
