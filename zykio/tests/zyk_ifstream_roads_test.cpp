// The reader's two roads, ISA-L's inflate and zlib's: the same records and the same message
// for good and damaged files alike, and ISA-L's road taken where zykio is built with it.
// zlib's inflate is wrapped here (-Wl,--wrap=inflate) to count the calls that reach it.
#include <zykio/zyk_ifstream.hpp>
#include <zykio/zyk_ofstream.hpp>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "zyk_export_particles.hpp"
#include "zyk_file_support.hpp"
#include "zyk_read_test_support.hpp"

namespace {
int inflate_calls = 0;
}  // namespace

extern "C" {
int __real_inflate(z_streamp, int);
int __wrap_inflate(z_streamp strm, int flush) {
  ++inflate_calls;
  return __real_inflate(strm, flush);
}
}

namespace fs = std::filesystem;
using zyk_test::bytes;

namespace {

// What one whole read of a file gave: where it stopped, its message, and the records.
struct outcome {
  std::string stage;  // "open", "read" or "none"
  std::string message;
  std::uint64_t records = 0;
  uLong crc = 0;  ///< of the records' bytes

  bool operator==(const outcome& other) const {
    return stage == other.stage && message == other.message && records == other.records &&
           crc == other.crc;
  }
};

std::ostream& operator<<(std::ostream& out, const outcome& o) {
  return out << o.stage << " after " << o.records << " records (crc " << o.crc << "): \""
             << o.message << "\"";
}

// Reads the file from memory in batches of 7 records, to the end or the first error.
outcome read_on_road(const bytes& file, bool with_zlib, bool allow_unclosed = false) {
  std::istringstream stream(std::string(file.begin(), file.end()));
  zykio::zyk_read_options options;
  options.allow_unclosed = allow_unclosed;
  options.inflate_with_zlib = with_zlib;
  zykio::zyk_ifstream in;
  outcome got;
  try {
    in.open(stream, "roads.zyk", options);
  } catch (const zykio::zyk_read_error& e) {
    return {"open", e.what()};
  }
  std::vector<char> batch(7 * in.record_size());
  try {
    while (const std::uint64_t n = in.read_records(batch.data(), 7)) {
      got.records += n;
      got.crc = crc32(got.crc, reinterpret_cast<const Bytef*>(batch.data()),
                      static_cast<uInt>(n * in.record_size()));
    }
  } catch (const zykio::zyk_read_error& e) {
    got.stage = "read";
    got.message = e.what();
    return got;
  }
  got.stage = "none";
  return got;
}

// Export files as each writer makes them: zlib's stream, ISA-L's (fast), and blocks from
// several threads.
struct written {
  const char* what;
  bytes file;
};

std::vector<written> written_files(const fs::path& dir) {
  using zykio::zyk_compression;
  const zykio::zyk_write_options fast = zyk_test::write_options(
      1, zykio::zyk_write_options::default_block_size, zyk_compression::fast);
  const zykio::zyk_write_options threads = zyk_test::write_options(3, 8192);
  std::vector<written> files;
  zyk_test::write_export(dir / "standard.zyk", 3000, nullptr);
  files.push_back({"standard", zyk_test::read_file(dir / "standard.zyk")});
  zyk_test::write_export(dir / "fast.zyk", 8000, fast);
  files.push_back({"fast", zyk_test::read_file(dir / "fast.zyk")});
  zyk_test::write_export(dir / "threads.zyk", 2000, threads);
  files.push_back({"threads", zyk_test::read_file(dir / "threads.zyk")});
  return files;
}

TEST(ReadingRoads, GoodFilesReadTheSameAndIsalsRoadLeavesZlibsInflateAlone) {
  const fs::path dir = zyk_test::scratch_dir();
  for (const written& w : written_files(dir)) {
    SCOPED_TRACE(w.what);
    inflate_calls = 0;
    const outcome isal = read_on_road(w.file, false);
    const int isal_calls = inflate_calls;
    inflate_calls = 0;
    const outcome zlib = read_on_road(w.file, true);
    EXPECT_EQ(isal, zlib);
    EXPECT_EQ(zlib.stage, "none");
    EXPECT_GT(zlib.records, 0u);
    EXPECT_GT(inflate_calls, 0);
    EXPECT_EQ(isal_calls, ZYK_EXPECT_ISAL ? 0 : inflate_calls);
  }
}

// One damaged copy of a written file.
struct damaged {
  std::string what;
  bytes file;
};

void flip(std::vector<damaged>& out, const bytes& file, std::size_t at, unsigned char mask) {
  bytes copy = file;
  copy[at] ^= mask;
  out.push_back({"flip " + std::to_string(mask) + " at " + std::to_string(at), copy});
}

// The file with its zlib header bytes replaced by cmf and flags, their check made right.
void header(std::vector<damaged>& out, const bytes& file, unsigned char cmf, unsigned char flags,
            const char* what) {
  bytes copy = file;
  const std::size_t body = zyk_test::export_body_offset;
  copy[body] = cmf;
  copy[body + 1] = static_cast<unsigned char>(flags + (31 - (cmf * 256u + flags) % 31) % 31);
  out.push_back({what, copy});
}

// Cuts at many offsets of the body, flipped bits all over it, each byte of the Adler-32,
// the header bytes, and bytes after the end.
std::vector<damaged> damages(const bytes& file) {
  const std::size_t body = zyk_test::export_body_offset;
  const std::size_t end = file.size();
  std::vector<damaged> out;
  const std::size_t step = std::max<std::size_t>((end - body) / 100, 1);
  for (std::size_t at = body; at < end; at += step) {
    out.push_back({"cut at " + std::to_string(at), bytes(file.begin(), file.begin() + at)});
  }
  for (std::size_t back = 1; back <= 12; ++back) {
    out.push_back({"cut " + std::to_string(back) + " before the end",
                   bytes(file.begin(), file.end() - back)});
  }
  for (std::size_t at = body; at < end; at += step) {
    // Somewhere in this step's bytes, not past the file's last.
    flip(out, file, std::min(at + (at * 7) % step, end - 1), 0x01);
    flip(out, file, at, 0x80);
    flip(out, file, at, 0xFF);
  }
  for (std::size_t at = end - 4; at < end; ++at) flip(out, file, at, 0x10);
  flip(out, file, body + 1, 0x01);  // the header check
  header(out, file, 0x79, 0x80, "compression method 9");
  header(out, file, 0x88, 0x80, "a 64 KiB window");
  header(out, file, 0x68, 0x80, "a 16 KiB window: zlib's road alone");
  header(out, file, 0x08, 0x00, "a 256-byte window: zlib's road alone");
  header(out, file, 0x78, 0xA0, "a preset dictionary");
  for (const std::size_t extra : {1, 2, 3, 8, 100, 70000}) {
    bytes copy = file;
    copy.resize(copy.size() + extra, 0x5A);
    out.push_back({std::to_string(extra) + " bytes after the end", copy});
  }
  bytes second = file;
  const bytes more = zyk_test::zlib_compress(bytes(34, 1));
  second.insert(second.end(), more.begin(), more.end());
  out.push_back({"a second stream", second});
  return out;
}

// A header that says -1 (never closed): read with allow_unclosed to the stream's end.
bytes unclosed(bytes file) {
  zyk_test::put_le(file, 48, ~std::uint64_t{0}, 8);
  return file;
}

TEST(ReadingRoads, DamagedFilesGiveTheSameRecordsAndMessageOnBothRoads) {
  const fs::path dir = zyk_test::scratch_dir();
  std::set<std::string> messages;
  for (const written& w : written_files(dir)) {
    for (const bool open_ended : {false, true}) {
      const bytes file = open_ended ? unclosed(w.file) : w.file;
      for (const damaged& d : damages(file)) {
        SCOPED_TRACE(std::string(w.what) + (open_ended ? " unclosed, " : ", ") + d.what);
        const outcome isal = read_on_road(d.file, false, open_ended);
        const outcome zlib = read_on_road(d.file, true, open_ended);
        EXPECT_EQ(isal, zlib);
        messages.insert(zlib.message.substr(0, zlib.message.find(" (")));
      }
    }
  }
  // The table reaches each kind of damage the body can have.
  for (const char* kind : {"roads.zyk: truncated compressed body",
                           "roads.zyk: corrupt compressed body: incorrect data check",
                           "roads.zyk: corrupt compressed body: invalid distance too far back",
                           "roads.zyk: corrupt compressed body: incorrect header check",
                           "roads.zyk: corrupt compressed body: unknown compression method",
                           "roads.zyk: corrupt compressed body: invalid window size",
                           "roads.zyk: corrupt compressed body: it asks for a preset dictionary",
                           "roads.zyk: data after the end of the compressed body", ""}) {
    EXPECT_EQ(messages.count(kind), 1u) << kind;
  }
}

}  // namespace

// Found by the fuzzer: records of 0 bytes over a body whose block has invalid codes. Asked
// for one byte past the records, ISA-L gave one where zlib finds the codes invalid.
TEST(ReadingRoads, ZeroByteRecordsOverADamagedBodyNameZlibsDamage) {
  const std::string text("\xC0ZYK\r\n\x1A\n8\0\0\0Compressed Particle Stream\0\0\0\0\0\0\x01\0\0\0"
                         "\x03\0\0\0\0\0\0\0\x04\0\0\0\0\0\0\0,\0\0\0x\x9Cz\0 \0\0\x01",
                         76);
  const bytes file(text.begin(), text.end());
  const outcome isal = read_on_road(file, false);
  const outcome zlib = read_on_road(file, true);
  EXPECT_EQ(isal, zlib);
  EXPECT_NE(zlib.message.find("corrupt compressed body"), std::string::npos) << zlib.message;
}
