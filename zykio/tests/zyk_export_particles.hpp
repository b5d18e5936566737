// Export files of made-up particles for the writer's tests: where the body starts and how
// long a record is, particle values that vary slowly as a fountain's do, write options for
// the threaded and fast roads, a writer of a number of them, the first failure of a stream
// that writes into a full disk, a check that one file is another's but for its compressed
// bytes, and another program (Debian's Python) reading a file's body: its command and the
// line it prints.
#ifndef ZYKIO_TESTS_ZYK_EXPORT_PARTICLES_HPP
#define ZYKIO_TESTS_ZYK_EXPORT_PARTICLES_HPP

#include <zykio/zyk_format.hpp>
#include <zykio/zyk_ofstream.hpp>
#include <zykio/zyk_write_options.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ios>
#include <memory>
#include <string>

#include "zyk_export_record.hpp"
#include "zyk_file_support.hpp"

namespace zyk_test {

inline constexpr std::size_t export_body_offset = zykio::zyk_format::body_offset(5);
inline constexpr std::size_t export_record_size = 34;

// Fills the export record for particle i: slowly varying values, as a fountain's are.
inline void fill_particle(export_record& r, std::uint32_t i) {
  const float t = static_cast<float>(i);
  for (int k = 0; k < 3; ++k) {
    r.position[k] = std::sin(t * 0.001f * (k + 1)) * 10.0f;
    r.color[k] = 0.25f * k + (i % 7) * 0.01f;
    r.velocity[k] = std::cos(t * 0.002f + k);
  }
  r.density = 1.0 - (i % 1000) * 0.001;
  r.id = static_cast<std::uint16_t>(i);
}

// Options of `threads` workers compressing blocks of `block_size` bytes.
inline zykio::zyk_write_options write_options(
    unsigned threads, std::size_t block_size,
    zykio::zyk_compression compression = zykio::zyk_compression::standard) {
  zykio::zyk_write_options options;
  options.threads = threads;
  options.block_size = block_size;
  options.compression = compression;
  return options;
}

// Writes count export records; options absent: open(path).
inline void write_export(const std::filesystem::path& path, std::uint32_t count,
                         const zykio::zyk_write_options* options) {
  zykio::zyk_ofstream stream;
  export_record record;
  record.bind_to(stream);
  if (options) {
    stream.open(path.string(), *options);
  } else {
    stream.open(path.string());
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    fill_particle(record, i);
    stream.write_next_particle();
  }
  stream.close();
}

// Writes count export records through open(path, options).
inline void write_export(const std::filesystem::path& path, std::uint32_t count,
                         const zykio::zyk_write_options& options) {
  write_export(path, count, &options);
}

// Writes particles into an open stream bound to `record`, at most `most` of them, until one
// fails; returns that failure's message, or "" when none failed.
inline std::string first_write_failure(zykio::zyk_ofstream& stream, export_record& record,
                                       std::uint32_t most) {
  for (std::uint32_t i = 0; i < most; ++i) {
    fill_particle(record, i);
    try {
      stream.write_next_particle();
    } catch (const std::ios_base::failure& e) {
      return e.what();
    }
  }
  return "";
}

// Checks that `file` is `reference` in everything but its compressed bytes: the same header
// and channel table, `records` counted, and a body of one zlib stream with nothing after it
// that inflates to the reference's records. Fatal failures stop only this check: call it
// inside ASSERT_NO_FATAL_FAILURE.
inline void expect_same_but_compressed(const bytes& reference, const bytes& file,
                                       std::uint32_t records) {
  ASSERT_GT(reference.size(), export_body_offset);
  ASSERT_GT(file.size(), export_body_offset);
  EXPECT_TRUE(std::equal(reference.begin(), reference.begin() + export_body_offset, file.begin()))
      << "header or channel table differ";
  EXPECT_EQ(records, read_le64(file, 48));
  const inflated expected = inflate_body(reference, export_body_offset);
  const inflated body = inflate_body(file, export_body_offset);
  EXPECT_TRUE(body.stream_ended) << "not one zlib stream with a good Adler-32";
  EXPECT_EQ(0u, body.trailing);
  ASSERT_EQ(std::size_t{records} * export_record_size, expected.data.size());
  EXPECT_TRUE(body.data == expected.data) << "decoded " << body.data.size() << " bytes";
}

// The first line that the shell command prints on standard output; "" when it prints none
// or cannot start.
inline std::string first_output_line(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return "";
  char line[256] = {};
  if (std::fgets(line, sizeof line, pipe.get()) == nullptr) return "";
  return line;
}

// A shell command that runs Debian's Python on the export file at `path`: zlib reads its body
// as one stream (the decompressor `d`, the bytes `out`), then the Python lines `then` run.
// With `python_dir` the package in that folder imports as zykio.
inline std::string python_on_body(const std::filesystem::path& path, const std::string& then,
                                  const std::string& python_dir = "") {
  const std::string start = python_dir.empty() ? "" : "PYTHONPATH=" + python_dir + " ";
  return start +
         "/usr/bin/python3 -c \"import sys, zlib\n"
         "data = open(sys.argv[1], 'rb').read()[" +
         std::to_string(export_body_offset) +
         ":]\n"
         "d = zlib.decompressobj()\n"
         "out = d.decompress(data)\n" +
         then + "\" " + path.string();
}

}  // namespace zyk_test

#endif  // ZYKIO_TESTS_ZYK_EXPORT_PARTICLES_HPP
