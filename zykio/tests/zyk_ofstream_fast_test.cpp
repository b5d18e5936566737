// zyk_ofstream with fast compression, on one thread and many: the file is the standard
// one's in everything but the compressed bytes, and every reader here reads it.
#include <zykio/zyk_ifstream.hpp>
#include <zykio/zyk_ofstream.hpp>
#include <zykio/zyk_write_options.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include "zyk_export_particles.hpp"
#include "zyk_export_record.hpp"
#include "zyk_file_support.hpp"

namespace fs = std::filesystem;
using namespace zykio;
using testing::ThrowsMessage;
using namespace zyk_test;

namespace {

zyk_write_options fast(unsigned threads, std::size_t block_size = 65536) {
  return write_options(threads, block_size, zyk_compression::fast);
}

// The records as zykio's reader gives them, one after the other.
bytes read_with_zykio(const fs::path& path) {
  zyk_ifstream in;
  in.open(path.string());
  bytes records;
  // A null pointer ends the loop. Each record is copied before the next read, so the result
  // doesn't depend on how long the reader's pointer stays valid.
  while (const char* record = in.read_next_record())
    records.insert(records.end(), record, record + export_record_size);
  in.close();
  return records;
}

struct fast_case {
  const char* name;
  unsigned threads;
  std::uint32_t records;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// fast_case; without it a failure would print the struct's raw bytes.
void PrintTo(const fast_case& c, std::ostream* out) {
  *out << c.name;
}

class ZykOfstreamFastParallel : public ::testing::TestWithParam<fast_case> {};

TEST_P(ZykOfstreamFastParallel, FileIsTheStandardOnesButForTheCompressedBytes) {
  const fast_case& c = GetParam();
  const fs::path dir = zyk_test::scratch_dir();
  write_export(dir / "standard.zyk", c.records, zyk_write_options());
  write_export(dir / "fast.zyk", c.records, fast(c.threads));

  const bytes standard = zyk_test::read_file(dir / "standard.zyk");
  const bytes file = zyk_test::read_file(dir / "fast.zyk");
  // Fatal, because the header checks below index two bytes into the body.
  ASSERT_GT(file.size(), export_body_offset + 2);
  // A fatal failure inside a helper only returns from that helper; the wrapper makes it end this
  // test as well.
  ASSERT_NO_FATAL_FAILURE(expect_same_but_compressed(standard, file, c.records));
  // A zlib header that says "fastest".
  EXPECT_EQ(0x78, file[export_body_offset]);
  // The two bytes read as one number must be a multiple of 31: 0x7801 is 30721 = 31 * 991.
  EXPECT_EQ(0x01, file[export_body_offset + 1]);
  const zyk_test::inflated expected = zyk_test::inflate_body(standard, export_body_offset);
  // Compared with == inside EXPECT_TRUE so that a mismatch doesn't print whole record buffers. The
  // expected bytes come from inflating the standard file, a separate path from the reader.
  EXPECT_TRUE(read_with_zykio(dir / "fast.zyk") == expected.data);
  // Never stored blocks: the records shrink, about as much as the standard file's do.
  if (c.records >= 30000) {
    // Only the cases with 30001 and 100000 records get here. The file header is left out of both
    // sizes, so the limits, under 90% of the raw records and under 110% of the standard body,
    // apply to the compressed part alone.
    const double size = static_cast<double>(file.size() - export_body_offset);
    EXPECT_LT(size, 0.9 * static_cast<double>(expected.data.size()));
    EXPECT_LT(size, 1.1 * static_cast<double>(standard.size() - export_body_offset));
  }
}

// Blocks of 64 KiB: 1000 records fill part of one, 30001 split records across blocks.
INSTANTIATE_TEST_SUITE_P(Roads, ZykOfstreamFastParallel,
                         ::testing::Values(fast_case{"OneThreadNoRecords", 1, 0},
                                           fast_case{"OneThreadOneRecord", 1, 1},
                                           fast_case{"OneThreadManyRecords", 1, 100000},
                                           fast_case{"TwoThreadsNoRecords", 2, 0},
                                           fast_case{"TwoThreadsPartOfOneBlock", 2, 1000},
                                           fast_case{"FourThreadsManyBlocks", 4, 30001},
                                           fast_case{"EveryHardwareThread", 0, 100000}),
                         [](const ::testing::TestParamInfo<fast_case>& info) {
                           // Becomes part of the test's name, so each case needs a unique name of
                           // letters and digits.
                           return info.param.name;
                         });

TEST(ZykOfstreamFastBuild, SaysWhichDeflateItHas) {
  // The build's macro states which deflate was meant to be linked in, and the library must report
  // the same one. Comparing with 0 turns the macro into a bool.
  EXPECT_EQ(ZYK_EXPECT_ISAL != 0, fast_compression_uses_isal());
  EXPECT_STREQ(ZYK_EXPECT_ISAL ? "ISA-L level 2" : "zlib level 1", fast_compression_name());
}

// Debian's Python reads fast files of both roads: zlib as one stream, and the package's
// zykio.read, both finding the standard file's records.
TEST(ZykOfstreamFastBuild, PythonReadsFastFiles) {
#if defined(_WIN32)
  GTEST_SKIP() << "Debian's Python is for the Linux build";
#endif
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const fs::path dir = zyk_test::scratch_dir();
  write_export(dir / "standard.zyk", 50000, zyk_write_options());
  const zyk_test::inflated expected =
      zyk_test::inflate_body(zyk_test::read_file(dir / "standard.zyk"), export_body_offset);
  const uLong expected_crc = crc32_of(expected.data);
  for (const unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(threads);
    const fs::path path = dir / ("fast-" + std::to_string(threads) + ".zyk");
    write_export(path, 50000, fast(threads, 32768));
    const std::string command = python_on_body(path,
                                               "import zykio\n"
                                               "records = zykio.read(sys.argv[1])\n"
                                               "print(d.eof, len(d.unused_data), len(out), "
                                               "zlib.crc32(out), len(records), "
                                               "zlib.crc32(records.tobytes()))",
                                               ZYK_PYTHON_DIR);
    const std::string crc = std::to_string(expected_crc);
    EXPECT_EQ("True 0 " + std::to_string(expected.data.size()) + " " + crc + " 50000 " + crc + "\n",
              first_output_line(command));
  }
}

// More threads than the machine can use are lowered to a cap tied to its hardware threads,
// so a huge request neither exhausts memory nor fails to start.
TEST(ZykOfstreamThreads, RequestsAreCappedByTheHardware) {
  // hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1.
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  // With 8 hardware threads the cap is 32, unless absolute_max_threads is lower.
  EXPECT_EQ(std::min(4 * hardware, zyk_write_options::absolute_max_threads), max_write_threads());
  EXPECT_EQ(std::min(hardware, max_write_threads()), write_threads(0));
  EXPECT_EQ(1u, write_threads(1));
  EXPECT_EQ(std::min(3u, max_write_threads()), write_threads(3));
  EXPECT_EQ(max_write_threads(), write_threads(100000));
  // The largest unsigned value would expose a calculation that wraps around before the cap is
  // applied.
  EXPECT_EQ(max_write_threads(), write_threads(~0u));

  const fs::path path = zyk_test::scratch_dir() / "many.zyk";
  zyk_write_options options;
  options.threads = 100000;
  // Passes the huge request through a real write with the default compression, then checks that
  // the stored count and the inflated size both match 20000 records.
  write_export(path, 20000, options);
  const bytes file = zyk_test::read_file(path);
  EXPECT_EQ(20000, zyk_test::read_le64(file, 48));
  EXPECT_EQ(20000u * export_record_size,
            zyk_test::inflate_body(file, export_body_offset).data.size());
}

// A full disk on the fast roads: the first failure, then one message for every later call.
TEST(ZykOfstreamFastBuild, FullDeviceGivesTheFileUpOnEveryRoad) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string full = full_device_failure();
  const std::string given_up = full_device_given_up();
  for (const unsigned threads : {1u, 2u}) {
    SCOPED_TRACE(threads);
    zyk_ofstream stream;
    zyk_test::export_record record;
    record.bind_to(stream);
    stream.open("/dev/full", fast(threads, 16384));
    EXPECT_EQ(full, first_write_failure(stream, record, 1000000));
    EXPECT_THAT([&] { stream.write_next_particle(); }, ThrowsMessage<zyk_file_failure>(given_up));
    EXPECT_THAT([&] { stream.write_records(nullptr, 0); },
                ThrowsMessage<zyk_file_failure>(given_up));
    EXPECT_THAT([&] { stream.close(); }, ThrowsMessage<zyk_file_failure>(given_up));
    EXPECT_THAT([&] { stream.open("/dev/null", fast(threads)); },
                ThrowsMessage<zyk_file_failure>(given_up));
  }
}

}  // namespace
