// zlib failures forced through the wrappers of zlib_failure.hpp, on both roads through the
// stream: open(path), one zlib stream on the caller's thread, and open(path, options) with
// worker threads, whose failures reach the caller with the same messages.
#include <zykio/zyk_ofstream.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>

#include "zlib_failure.hpp"
#include "zyk_file_support.hpp"

using namespace zykio;
namespace fs = std::filesystem;
using testing::ThrowsMessage;
using zyk_test::fail_deflate;
using zyk_test::fail_deflate_end;
using zyk_test::fail_deflate_init;

namespace {

// What differs between the roads; the rest of each test is the same on both.
struct road {
  const char* name;
  bool workers;  // open(path, options) with two threads and blocks of 4096 bytes
  // Particles of 16 bytes written before deflate is made to fail, and the writes within
  // which the failure must be raised: the single stream's, once its gathered records go
  // to deflate (4096 of them); with workers, a later one, once the block that failed is
  // waited for.
  int writes_before_deflate_failure;
  int writes_to_raise_it;
  int writes_before_deflate_end_failure;  // with workers 12000 bytes: three blocks
};

void PrintTo(const road& r, std::ostream* out) {
  *out << r.name;
}

class ZykOfstreamZlib : public ::testing::TestWithParam<road> {
 protected:
  void open(zyk_ofstream& stream, const fs::path& path) const {
    if (GetParam().workers) {
      zyk_write_options options;
      options.threads = 2;
      options.block_size = 4096;
      stream.open(path.string(), options);
    } else {
      stream.open(path.string());
    }
  }
};

// The compressor starts before the file is made: a refused one leaves no file, and the
// stream Idle with its channels.
TEST_P(ZykOfstreamZlib, InitFailureMakesNoFileAndLeavesTheStreamIdle) {
  const fs::path path = zyk_test::scratch_dir() / "init.zyk";
  float x = 0;
  zyk_ofstream stream;
  stream.bind("x", &x, 1, data_types::float32);
  fail_deflate_init = Z_MEM_ERROR;
  EXPECT_THAT([&] { open(stream, path); },
              ThrowsMessage<std::runtime_error>(
                  "Unable to initialize a zlib deflate stream for output stream \"" +
                  path.string() + "\"."));
  fail_deflate_init = 0;
  EXPECT_FALSE(fs::exists(path));
  open(stream, path);
  stream.write_next_particle();
  stream.close();
  const zyk_test::bytes file = zyk_test::read_file(path);
  EXPECT_EQ(1, zyk_test::read_le64(file, 48));
  EXPECT_EQ(4u, zyk_test::inflate_body(file, 112).data.size());
}

TEST_P(ZykOfstreamZlib, DeflateFailureInAWriteNamesTheFile) {
  const road& r = GetParam();
  const fs::path path = zyk_test::scratch_dir() / "deflate.zyk";
  float x[4] = {};
  zyk_ofstream stream;
  stream.bind("x", x, 4, data_types::float32);
  open(stream, path);
  for (int i = 0; i < r.writes_before_deflate_failure; ++i) stream.write_next_particle();
  fail_deflate = Z_STREAM_ERROR;
  std::string message;
  for (int i = 0; i < r.writes_to_raise_it && message.empty(); ++i) {
    x[0] = static_cast<float>(i);
    try {
      stream.write_next_particle();
    } catch (const std::runtime_error& e) {
      message = e.what();
    }
  }
  fail_deflate = 0;
  const std::string first =
      "deflate() call writing to \"" + path.string() + "\" failed:\n\tstream error";
  EXPECT_EQ(first, message);
  // The file is given up (count -1); every later call says so, naming the first error.
  const std::string given_up =
      "Stream for \"" + path.string() + "\" stopped at an earlier error: " + first;
  EXPECT_THAT([&] { stream.write_next_particle(); }, ThrowsMessage<zyk_file_failure>(given_up));
  EXPECT_THAT([&] { stream.close(); }, ThrowsMessage<zyk_file_failure>(given_up));
  EXPECT_EQ(-1, zyk_test::read_le64(zyk_test::read_file(path), 48));
}

TEST_P(ZykOfstreamZlib, FinishingErrorIsRaisedByCloseAndReleasesEverything) {
  const fs::path path = zyk_test::scratch_dir() / "finish.zyk";
  float x = 0;
  zyk_ofstream stream;
  stream.bind("x", &x, 1, data_types::float32);
  open(stream, path);
  stream.write_next_particle();
  fail_deflate = Z_DATA_ERROR;
  const std::string first =
      "deflate() call finishing \"" + path.string() + "\" failed:\n\tdata error";
  EXPECT_THAT([&] { stream.close(); }, ThrowsMessage<std::runtime_error>(first));
  // The file is closed unfinished, its count still -1; a later close names the error.
  EXPECT_THAT([&] { stream.close(); },
              ThrowsMessage<zyk_file_failure>("Stream for \"" + path.string() +
                                              "\" stopped at an earlier error: " + first));
  EXPECT_EQ(-1, zyk_test::read_le64(zyk_test::read_file(path), 48));
}

TEST_P(ZykOfstreamZlib, DeflateEndFailureKeepsTheFileUntilTheNextClose) {
  const int particles = GetParam().writes_before_deflate_end_failure;
  const fs::path path = zyk_test::scratch_dir() / "end.zyk";
  float x = 0.5f;
  zyk_ofstream stream;
  stream.bind("x", &x, 1, data_types::float32);
  open(stream, path);
  for (int i = 0; i < particles; ++i) stream.write_next_particle();
  fail_deflate_end = Z_DATA_ERROR;
  EXPECT_THAT([&] { stream.close(); },
              ThrowsMessage<std::runtime_error>("deflateEnd() error for \"" + path.string() +
                                                "\" was:data error"));
  // Header only: the body is complete; the count arrives with the next close.
  stream.close();
  const zyk_test::bytes file = zyk_test::read_file(path);
  EXPECT_EQ(particles, zyk_test::read_le64(file, 48));
  const auto body = zyk_test::inflate_body(file, 112);
  EXPECT_TRUE(body.stream_ended);
  EXPECT_EQ(4 * static_cast<std::size_t>(particles), body.data.size());
}

INSTANTIATE_TEST_SUITE_P(Roads, ZykOfstreamZlib,
                         ::testing::Values(road{"SingleStream", false, 1, 4096, 2},
                                           road{"Parallel", true, 1000, 100000, 3000}),
                         [](const ::testing::TestParamInfo<road>& info) {
                           return info.param.name;
                         });

}  // namespace
