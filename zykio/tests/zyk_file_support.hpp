// Helpers for tests that write ZYK files: a scratch folder per test, whole-file
// reads, an independent decoder for the body (zlib's inflate) and its bytes' CRC-32, and
// what a stream says when it writes into a full disk.
#ifndef ZYKIO_TESTS_ZYK_FILE_SUPPORT_HPP
#define ZYKIO_TESTS_ZYK_FILE_SUPPORT_HPP

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zyk_test {

using bytes = std::vector<unsigned char>;

// A fresh folder for the running test, under ZYK_TEST_TMP when set.
inline std::filesystem::path scratch_dir() {
  const char* root = std::getenv("ZYK_TEST_TMP");
  std::filesystem::path base = root ? root : std::filesystem::temp_directory_path() / "zyk-tests";
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path dir = base / info->test_suite_name() / info->name();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::int64_t read_le64(const bytes& data, std::size_t at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | data.at(at + i);
  return static_cast<std::int64_t>(value);
}

struct inflated {
  bytes data;
  bool stream_ended = false;  // inflate reached the zlib stream's end (checksum verified)
  std::size_t trailing = 0;   // input bytes after the end of the stream
};

// Decodes the zlib stream that starts at body_offset.
inline inflated inflate_body(const bytes& file, std::size_t body_offset) {
  inflated out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return out;
  z.next_in = const_cast<Bytef*>(file.data() + body_offset);
  z.avail_in = static_cast<uInt>(file.size() - body_offset);
  unsigned char chunk[65536];
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    result = inflate(&z, Z_NO_FLUSH);
    out.data.insert(out.data.end(), chunk, chunk + (sizeof chunk - z.avail_out));
  }
  out.stream_ended = result == Z_STREAM_END;
  out.trailing = z.avail_in;
  inflateEnd(&z);
  return out;
}

// What a stream says when writing into /dev/full fails.
inline std::string full_device_failure() {
  return "Failed to write \"/dev/full\": No space left on device";
}

// What every call after that failure says: the file and the first error.
inline std::string full_device_given_up() {
  return "Stream for \"/dev/full\" stopped at an earlier error: " + full_device_failure();
}

// zlib's CRC-32 of the bytes, as Python's zlib.crc32 gives it.
inline uLong crc32_of(const bytes& data) {
  return crc32(crc32(0, Z_NULL, 0), data.data(), static_cast<uInt>(data.size()));
}

}  // namespace zyk_test

#endif  // ZYKIO_TESTS_ZYK_FILE_SUPPORT_HPP
