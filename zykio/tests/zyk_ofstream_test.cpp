/*
 * Writes particle files through zyk_ofstream, reads them back as raw bytes, and compares them with
 * headers and channel tables built by hand and with bodies inflated by zlib. The typical path is
 * bind, open, write_next_particle, close, and then a look at fixed offsets: the count at 48, the
 * table at 56, and the body at 68 plus 44 for each channel. The rest of the tests break that order
 * or the file beneath it: calls before open or after close, bad paths, a full device and a pipe.
 * Bound variables are read at each write, so they must outlive the writing and are changed between
 * records.
 */
#include <zykio/zyk_ofstream.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "zyk_export_record.hpp"
#include "zyk_file_support.hpp"

namespace fs = std::filesystem;
using namespace zykio;
using testing::ThrowsMessage;
using zyk_test::bytes;

namespace {

// Header bytes by hand: magic, length 56, signature, version 1, count.
bytes header_bytes(std::int64_t count) {
  // Starting from 56 zero bytes means that the fields left unset below, such as bytes 38 to 43
  // after the signature, compare as zeros.
  bytes b(56, 0);
  const unsigned char start[12] = {0xC0, 0x5A, 0x59, 0x4B, 0x0D, 0x0A, 0x1A, 0x0A, 56, 0, 0, 0};
  std::memcpy(b.data(), start, sizeof start);
  std::memcpy(b.data() + 12, "Compressed Particle Stream", 26);  // then 6 zero bytes
  b[44] = 1;
  // The count is stored low byte first. The cast to unsigned makes the shifts well defined for
  // negative counts too: -1 becomes eight 0xFF bytes, and 3 becomes 3 followed by seven zeros.
  for (int i = 0; i < 8; ++i)
    b[48 + i] = static_cast<unsigned char>(std::uint64_t(count) >> (8 * i));
  return b;
}

// One 44-byte table entry: 32 bytes of name padded with zeros, then type, arity and record offset
// as 4-byte little-endian numbers. Each number is given as one byte, so it must stay below 256,
// and the name must be at most 32 bytes to fit the copy.
bytes entry_bytes(const char* name, unsigned char type, unsigned char arity, unsigned char offset) {
  bytes b(32, 0);
  std::memcpy(b.data(), name, std::strlen(name));
  b.insert(b.end(), {type, 0, 0, 0, arity, 0, 0, 0, offset, 0, 0, 0});
  return b;
}

// The header and channel table of the export command's files, by hand.
bytes export_table(std::int64_t count) {
  bytes b = header_bytes(count);
  // Twelve bytes stand between header and entries, among them the channel count 5 at file offset
  // 60 and the entry size 44. The whole prefix is thus 56 + 12 + 5 * 44 = 288 bytes, which is
  // where the body starts.
  b.insert(b.end(), {4, 0, 0, 0, 5, 0, 0, 0, 44, 0, 0, 0});
  // Each offset is the sum of the widths before it: three floats take 12 bytes, three halves 6
  // more (18), three more halves 6 (24), the double 8 (32), and the 2-byte ID ends the record at
  // 34.
  for (const bytes& e : {entry_bytes("Position", 4, 3, 0), entry_bytes("Color", 3, 3, 12),
                         entry_bytes("Velocity", 3, 3, 18), entry_bytes("Density", 5, 1, 24),
                         entry_bytes("ID", 6, 1, 32)})
    b.insert(b.end(), e.begin(), e.end());
  return b;
}

using zyk_test::export_record;

// Exposes the protected layout so tests can see what close() leaves.
struct inspectable_ofstream : zyk_ofstream {
  using zyk_ostream::layout;
};

// Writes count records of random 16-bit values: incompressible, so the
// compressed output fills the 512 KiB buffer many times over.
bytes write_random_records(const fs::path& path, std::size_t count, std::size_t arity,
                           bool close_explicitly) {
  // The fixed seed makes two calls with the same count and arity write the same records, which
  // lets a test compare their files byte for byte.
  std::mt19937 random(1234);
  std::vector<std::uint16_t> values(arity);
  bytes expected;
  zyk_ofstream stream;
  // The stream keeps this pointer and reads through it at each write, so the vector must not be
  // resized from here on. It is also declared before the stream, so it still exists when the
  // stream's destructor runs.
  stream.bind("Noise", values.data(), arity, data_types::uint16);
  stream.open(path.string());
  for (std::size_t i = 0; i < count; ++i) {
    for (auto& v : values) v = static_cast<std::uint16_t>(random());
    const auto* raw = reinterpret_cast<const unsigned char*>(values.data());
    expected.insert(expected.end(), raw, raw + arity * 2);
    stream.write_next_particle();
  }
  // Without this call the file is finished by the stream's destructor as the function returns, so
  // the caller finds it complete either way.
  if (close_explicitly) stream.close();
  return expected;
}

}  // namespace

TEST(ZykOfstream, ExportChannelsGiveTheHandComputedTable) {
  const fs::path path = zyk_test::scratch_dir() / "export.zyk";
  export_record record;
  {
    zyk_ofstream stream;
    record.bind_to(stream);
    stream.open(path.string());
    for (int i = 0; i < 3; ++i) {
      record.position[0] = float(i);
      record.id = std::uint16_t(i);
      stream.write_next_particle();
    }
    stream.close();
  }
  const bytes file = zyk_test::read_file(path);
  const bytes table = export_table(3);
  ASSERT_EQ(288u, table.size());
  ASSERT_GT(file.size(), table.size());
  EXPECT_EQ(table, bytes(file.begin(), file.begin() + 288));

  const auto body = zyk_test::inflate_body(file, 288);
  EXPECT_TRUE(body.stream_ended);
  EXPECT_EQ(0u, body.trailing);
  ASSERT_EQ(3u * 34, body.data.size());
  // Record 2: Position.x = 2.0f at byte 0, ID = 2 at byte 32.
  const unsigned char two[4] = {0x00, 0x00, 0x00, 0x40};
  // Records are 34 bytes, so record 2 starts at 2 * 34 = 68 in the inflated body. A wrong record
  // size or a skipped record would shift this value away.
  EXPECT_EQ(0, std::memcmp(body.data.data() + 68, two, 4));
  EXPECT_EQ(2, body.data[68 + 32]);
}

TEST(ZykOfstream, NoChannelsPutTheBodyAt68AndStillCountRecords) {
  const fs::path path = zyk_test::scratch_dir() / "empty-layout.zyk";
  {
    zyk_ofstream stream;
    stream.open(path.string());
    // No close() follows: the end of the scope destroys the stream, and that must finish the file.
    // The records hold no bytes, so the count in the header is the only trace of the 1000 writes.
    for (int i = 0; i < 1000; ++i) stream.write_next_particle();
  }
  const bytes file = zyk_test::read_file(path);
  bytes expected = header_bytes(1000);
  expected.insert(expected.end(), {4, 0, 0, 0, 0, 0, 0, 0, 44, 0, 0, 0});
  // Even with nothing to compress, a zlib stream has a header and a checksum, so the file must go
  // on past the 68 bytes of header and empty table.
  ASSERT_GT(file.size(), 68u);
  EXPECT_EQ(expected, bytes(file.begin(), file.begin() + 68));
  const auto body = zyk_test::inflate_body(file, 68);
  EXPECT_TRUE(body.stream_ended);
  EXPECT_TRUE(body.data.empty());
}

// The file must be complete though no particle was written: a count of 0 rather than the -1 that
// stands there during writing, and a body that a zlib reader can end normally.
TEST(ZykOfstream, OpenThenCloseGivesCountZeroAndAnEmptyZlibStream) {
  const fs::path path = zyk_test::scratch_dir() / "none.zyk";
  zyk_ofstream stream;
  export_record record;
  record.bind_to(stream);
  stream.open(path.string());
  stream.close();
  const bytes file = zyk_test::read_file(path);
  EXPECT_EQ(export_table(0), bytes(file.begin(), file.begin() + 288));
  const auto body = zyk_test::inflate_body(file, 288);
  EXPECT_TRUE(body.stream_ended);
  EXPECT_EQ(0u, body.trailing);
  EXPECT_TRUE(body.data.empty());
}

TEST(ZykOfstream, BodyLargerThanTheOutputBufferIsOneContinuousStream) {
  const fs::path path = zyk_test::scratch_dir() / "noise.zyk";
  const std::size_t count = 100000, arity = 32;  // 6.4 MB, about 12 buffer fills
  const bytes expected = write_random_records(path, count, arity, true);
  const bytes file = zyk_test::read_file(path);
  EXPECT_EQ(std::int64_t(count), zyk_test::read_le64(file, 48));
  const auto body = zyk_test::inflate_body(file, 68 + 44);
  EXPECT_TRUE(body.stream_ended);
  // No trailing bytes and a single stream end show that emptying the buffer did not start a new
  // zlib stream; a restart would leave the later ones behind as trailing data.
  EXPECT_EQ(0u, body.trailing);
  EXPECT_TRUE(body.data == expected);
}

TEST(ZykOfstream, CountIsMinusOneWhileWriting) {
  const fs::path path = zyk_test::scratch_dir() / "open.zyk";
  std::uint16_t values[32] = {};
  zyk_ofstream stream;
  stream.bind("Noise", values, 32, data_types::uint16);
  stream.open(path.string());
  std::mt19937 random(7);
  // Enough incompressible records that the output buffer reaches the file.
  for (int i = 0; i < 20000; ++i) {
    for (auto& v : values) v = static_cast<std::uint16_t>(random());
    stream.write_next_particle();
  }
  const bytes during = zyk_test::read_file(path);
  // The 20000 records hold 1,280,000 bytes of noise, more than two buffers of 524288, so at least
  // one full buffer must be on disk behind the header before close().
  ASSERT_GE(during.size(), 56u + 524288u);
  // A reader that meets -1 can tell an unfinished file from one with no particles. close() goes
  // back to offset 48 and puts the real count in its place.
  EXPECT_EQ(-1, zyk_test::read_le64(during, 48));
  stream.close();
  EXPECT_EQ(20000, zyk_test::read_le64(zyk_test::read_file(path), 48));
}

// Both files come from the same seed, so any difference would come from how they were finished.
// The 480,000 bytes of noise are less than the 512 KiB output buffer, which leaves the finishing
// step with the body still to write.
TEST(ZykOfstream, DestroyingWhileWritingEqualsClosingFirst) {
  const fs::path dir = zyk_test::scratch_dir();
  write_random_records(dir / "closed.zyk", 30000, 8, true);
  write_random_records(dir / "destroyed.zyk", 30000, 8, false);
  const bytes closed = zyk_test::read_file(dir / "closed.zyk");
  EXPECT_EQ(30000, zyk_test::read_le64(closed, 48));
  EXPECT_TRUE(closed == zyk_test::read_file(dir / "destroyed.zyk"));
}

TEST(ZykOfstream, CloseTwiceLeavesTheFileAlone) {
  const fs::path path = zyk_test::scratch_dir() / "twice.zyk";
  write_random_records(path, 10, 4, true);
  const bytes first = zyk_test::read_file(path);
  // A stream that never opened: close only resets, and clears the layout.
  inspectable_ofstream idle;
  float x = 0;
  idle.bind("x", &x, 1, data_types::float32);
  idle.close();
  idle.close();
  // The layout is protected in the stream; inspectable_ofstream makes it visible here.
  EXPECT_EQ(0u, idle.layout.num_channels());
  EXPECT_EQ(0u, idle.layout.size());

  inspectable_ofstream stream;
  stream.bind("x", &x, 1, data_types::float32);
  stream.open(path.string());
  stream.write_next_particle();
  stream.close();
  const bytes written = zyk_test::read_file(path);
  stream.close();
  EXPECT_TRUE(written == zyk_test::read_file(path));
  // One float record must replace the ten noise records at the same path. If the two files were
  // equal, the check above could pass without the second stream having written anything.
  EXPECT_FALSE(first == written);
  EXPECT_EQ(0u, stream.layout.num_channels());
}

TEST(ZykOfstream, ParticleBeforeOpenNamesNoFileAndZlibsText) {
  zyk_ofstream stream;
  float x = 1;
  stream.bind("x", &x, 1, data_types::float32);
  try {
    stream.write_next_particle();
    FAIL() << "expected a runtime_error";
  } catch (const std::runtime_error& e) {
    // The name is empty because no file was opened, and "stream error" is zlib's own text for
    // Z_STREAM_ERROR.
    EXPECT_STREQ("deflate() call writing to \"\" failed:\n\tstream error", e.what());
  }
}

TEST(ZykOfstream, OpenFailureNamesThePathAndCreatesNothing) {
  const fs::path dir = zyk_test::scratch_dir();
  { std::ofstream(dir / "regular") << "x"; }
  // Two ways for a path to fail: its directory does not exist, or a regular file stands where a
  // directory is needed.
  const std::string paths[] = {(dir / "missing" / "out.zyk").string(),
                               (dir / "regular" / "out.zyk").string()};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    zyk_ofstream stream;
    float x = 0;
    stream.bind("x", &x, 1, data_types::float32);
    try {
      stream.open(path);
      FAIL() << "expected the stream failure";
    } catch (const std::ios_base::failure& e) {
      EXPECT_EQ("Failed to open file \"" + path + "\" for writing", std::string(e.what()));
    }
    EXPECT_FALSE(fs::exists(path));
    // Still Idle with its channel: a good path works afterwards.
    const fs::path good = dir / "good.zyk";
    // The second round opens the same good.zyk again and replaces it, so the count of 1 below also
    // shows that nothing is carried over from the first round.
    stream.open(good.string());
    stream.write_next_particle();
    stream.close();
    const bytes file = zyk_test::read_file(good);
    EXPECT_EQ(1, zyk_test::read_le64(file, 48));
    EXPECT_EQ(1, file[60]);  // one channel in the table
  }
}

TEST(ZykOfstream, ExistingLongerFileIsCutToTheNewLength) {
  const fs::path path = zyk_test::scratch_dir() / "old.zyk";
  { std::ofstream(path, std::ios::binary) << std::string(100000, 'z'); }
  zyk_ofstream stream;
  stream.open(path.string());
  stream.close();
  const bytes file = zyk_test::read_file(path);
  // The 68 bytes before the body plus an empty zlib stream of a few bytes stay below 100;
  // leftovers of the old 100000 bytes would exceed it.
  EXPECT_LT(file.size(), 100u);
  EXPECT_TRUE(zyk_test::inflate_body(file, 68).stream_ended);
}

TEST(ZykOfstream, LongNamesKeepTheirFirst32Bytes) {
  const fs::path path = zyk_test::scratch_dir() / "names.zyk";
  const std::string exact(32, 'a');
  const std::string longer = std::string(32, 'b') + "tail";
  float x = 0;
  zyk_ofstream stream;
  stream.bind(exact, &x, 1, data_types::float32);
  stream.bind(longer, &x, 1, data_types::float32);
  stream.open(path.string());
  stream.close();
  const bytes file = zyk_test::read_file(path);
  // A name of exactly 32 bytes fills its field, 68 to 99, so a reader must stop at the field's
  // width and not look for a zero. The second entry starts at 68 + 44 = 112, and its offset field
  // lies 40 bytes further, at 152.
  EXPECT_EQ(exact, std::string(file.begin() + 68, file.begin() + 100));
  EXPECT_EQ(4, file[100]);  // the type code follows with no terminating zero
  EXPECT_EQ(std::string(32, 'b'), std::string(file.begin() + 112, file.begin() + 144));
  EXPECT_EQ(4, file[152]);  // second entry's record offset
}

TEST(ZykOfstream, OneFilePerStream) {
  const fs::path dir = zyk_test::scratch_dir();
  std::uint16_t id = 5;
  zyk_ofstream stream;
  stream.bind("ID", &id, 1, data_types::uint16);
  stream.open((dir / "first.zyk").string());
  // A second open while writing is refused and leaves the first file intact.
  EXPECT_THROW(stream.open((dir / "second.zyk").string()), std::ios_base::failure);
  EXPECT_FALSE(fs::exists(dir / "second.zyk"));
  stream.write_next_particle();
  stream.close();
  const bytes file = zyk_test::read_file(dir / "first.zyk");
  EXPECT_EQ(1, zyk_test::read_le64(file, 48));
  const auto body = zyk_test::inflate_body(file, 112);
  // The 5 written after the refused open arrives in the first file as the bytes 5 and 0, so the
  // refusal disturbed neither the open file nor the bound channel.
  EXPECT_EQ(bytes({5, 0}), body.data);
  // After close the channels are gone from the layout: another file is refused.
  EXPECT_THROW(stream.open((dir / "third.zyk").string()), std::logic_error);
  EXPECT_FALSE(fs::exists(dir / "third.zyk"));
}

TEST(ZykOfstream, FullDeviceFailsWithTheStreamFailureNamingFileAndReason) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string full = zyk_test::full_device_failure();
  // Every call after the failure gives one message: the file and the first error.
  const std::string given_up = zyk_test::full_device_given_up();
  // Small export: the failure shows when close() pushes the bytes out.
  {
    zyk_ofstream stream;
    export_record record;
    record.bind_to(stream);
    // Opening /dev/full succeeds; it is writing to it that fails, for lack of space. That is why
    // the error appears only once buffered bytes are pushed out.
    stream.open("/dev/full");
    stream.write_next_particle();
    try {
      stream.close();
      ADD_FAILURE() << "close succeeded";
    } catch (const std::ios_base::failure& e) {
      EXPECT_EQ(e.what(), full);
    }
    EXPECT_THAT([&] { stream.close(); }, ThrowsMessage<zyk_file_failure>(given_up));
    EXPECT_THAT([&] { stream.write_next_particle(); }, ThrowsMessage<zyk_file_failure>(given_up));
  }
  // Large export: the failure shows in write_next_particle when the buffer fills; later
  // writes and close say the stream stopped; the destructor then swallows it.
  {
    auto stream = std::make_unique<zyk_ofstream>();
    std::uint16_t values[32] = {};
    stream->bind("Noise", values, 32, data_types::uint16);
    stream->open("/dev/full");
    std::mt19937 random(3);
    std::string message;
    // The loop stops at the first failure. Its limit of 50000 records is 3.2 MB, several times the
    // output buffer, so a stream that never reports the error leaves the message empty and fails
    // the comparison below.
    for (int i = 0; i < 50000 && message.empty(); ++i) {
      for (auto& v : values) v = static_cast<std::uint16_t>(random());
      try {
        stream->write_next_particle();
      } catch (const std::ios_base::failure& e) {
        message = e.what();
      }
    }
    EXPECT_EQ(message, full);
    EXPECT_THAT([&] { stream->write_next_particle(); }, ThrowsMessage<zyk_file_failure>(given_up));
    EXPECT_THAT([&] { stream->close(); }, ThrowsMessage<zyk_file_failure>(given_up));
    // Destructors are noexcept by default, so an exception leaving this one would end the program
    // instead of reaching a handler.
    EXPECT_NO_THROW(stream.reset());
  }
}

TEST(ZykOfstream, UnseekableFileFailsAtTheCountNamingFileAndReason) {
#if defined(_WIN32)
  GTEST_SKIP() << "named pipes are made differently on Windows";
#else
  const fs::path path = zyk_test::scratch_dir() / "pipe.zyk";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // The reader takes everything until the writer closes its end.
  std::size_t drained = 0;
  // Opening a pipe for writing waits until someone opens it for reading, so the reader needs a
  // thread of its own, started before stream.open(); on one thread the open would never return.
  std::thread reader([&] {
    std::ifstream in(path, std::ios::binary);
    drained = zyk_test::bytes(std::istreambuf_iterator<char>(in), {}).size();
  });
  export_record record;
  zyk_ofstream stream;
  record.bind_to(stream);
  stream.open(path.string());
  stream.write_next_particle();
  try {
    stream.close();
    ADD_FAILURE() << "close succeeded";
  } catch (const std::ios_base::failure& e) {
    // The bytes pass through the pipe without trouble. The failure comes when close() wants to go
    // back and write the count, since a pipe cannot seek.
    EXPECT_EQ(e.what(), "Failed to seek in \"" + path.string() + "\": Illegal seek");
  }
  // The reader sees the end only when the writing side is closed, and the stream is still alive
  // here, so the failed close() must have released the file or this join would wait forever. The
  // join also makes it valid to read drained afterwards.
  reader.join();
  EXPECT_GT(drained, 288u);  // the header, the table and the body went through
#endif
}

TEST(ZykOfstream, BindAfterOpenIsRefusedAndTheFileKeepsItsTable) {
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path path = dir / "export.zyk";
  export_record record;
  zyk_ofstream stream;
  record.bind_to(stream);
  // A failed open leaves the stream Idle: it still takes channels.
  float mass = 2.0f;
  EXPECT_THROW(stream.open((dir / "missing" / "out.zyk").string()), std::ios_base::failure);
  stream.bind("Mass", &mass, 1, data_types::float32);

  stream.open(path.string());
  float late = 1.0f;
  const std::string refused = "Cannot bind channel \"Late\": the channel table of \"" +
                              path.string() + "\" is already written";
  try {
    stream.bind("Late", &late, 1, data_types::float32);
    ADD_FAILURE() << "bound";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(e.what(), refused);
  }
  for (int i = 0; i < 3; ++i) stream.write_next_particle();
  stream.close();
  // Closing does not make the stream take channels again: the refusal lasts beyond the file it
  // protected.
  EXPECT_THROW(stream.bind("Late", &late, 1, data_types::float32), std::logic_error);

  const bytes file = zyk_test::read_file(path);
  EXPECT_EQ(3, zyk_test::read_le64(file, 48));
  EXPECT_EQ(6, file[60]);  // the five export channels and Mass
  const auto body = zyk_test::inflate_body(file, 68 + 6 * 44);
  EXPECT_TRUE(body.stream_ended);
  // Mass adds one float to the 34 bytes of the export record, giving 38. Had the late channel
  // slipped in, the records would be 42 bytes long.
  EXPECT_EQ(body.data.size(), 3u * 38);
}

TEST(ZykOfstream, OpenStartsTheCountAtZero) {
  const fs::path path = zyk_test::scratch_dir() / "count.zyk";
  std::uint16_t id = 7;
  zyk_ofstream stream;
  stream.bind("ID", &id, 1, data_types::uint16);
  // This attempt fails and must not be counted: the file opened next holds 2 records, not 3, and
  // its body is the ID 7 exactly twice.
  EXPECT_THROW(stream.write_next_particle(), std::runtime_error);  // no file yet
  stream.open(path.string());
  stream.write_next_particle();
  stream.write_next_particle();
  stream.close();
  const bytes file = zyk_test::read_file(path);
  EXPECT_EQ(2, zyk_test::read_le64(file, 48));
  EXPECT_EQ(bytes({7, 0, 7, 0}), zyk_test::inflate_body(file, 112).data);
}
