// Helpers for tests that write ZYK files: a scratch folder per test, whole-file
// reads, and an independent decoder for the body (zlib's inflate).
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

}  // namespace zyk_test

#endif  // ZYKIO_TESTS_ZYK_FILE_SUPPORT_HPP
