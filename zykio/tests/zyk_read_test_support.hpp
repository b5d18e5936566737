// Helpers for the reader's tests: ZYK files built by hand (for channel types no caller type
// can write, and for tables that the writer never produces), byte patches, file writes.
#ifndef ZYKIO_TESTS_ZYK_READ_TEST_SUPPORT_HPP
#define ZYKIO_TESTS_ZYK_READ_TEST_SUPPORT_HPP

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "zyk_file_support.hpp"

namespace zyk_test {

inline void write_file(const std::filesystem::path& path, const bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline void put_le(bytes& data, std::size_t at, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) data.at(at + i) = static_cast<unsigned char>(value >> (8 * i));
}

inline void append_le(bytes& data, std::uint64_t value, int width) {
  data.resize(data.size() + width);
  put_le(data, data.size() - width, value, width);
}

inline bytes zlib_compress(const bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  bytes out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  out.resize(size);
  return out;
}

// One channel table entry as the file stores it.
struct entry {
  std::string name;
  std::int32_t type;
  std::int32_t arity;
  std::int32_t offset;
};

// A whole file: header with `count`, the table of `entries`, and `raw` records deflated.
inline bytes build_file(const std::vector<entry>& entries, std::int64_t count, const bytes& raw) {
  bytes file = {0xC0, 0x5A, 0x59, 0x4B, 0x0D, 0x0A, 0x1A, 0x0A};
  append_le(file, 56, 4);
  bytes signature(32, 0);
  std::memcpy(signature.data(), "Compressed Particle Stream", 26);
  file.insert(file.end(), signature.begin(), signature.end());
  append_le(file, 1, 4);
  append_le(file, static_cast<std::uint64_t>(count), 8);
  append_le(file, 4, 4);
  append_le(file, entries.size(), 4);
  append_le(file, 44, 4);
  for (const entry& e : entries) {
    bytes name(32, 0);
    std::memcpy(name.data(), e.name.data(), std::min<std::size_t>(e.name.size(), 32));
    file.insert(file.end(), name.begin(), name.end());
    append_le(file, static_cast<std::uint32_t>(e.type), 4);
    append_le(file, static_cast<std::uint32_t>(e.arity), 4);
    append_le(file, static_cast<std::uint32_t>(e.offset), 4);
  }
  const bytes body = zlib_compress(raw);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

}  // namespace zyk_test

#endif  // ZYKIO_TESTS_ZYK_READ_TEST_SUPPORT_HPP
