// zlib failures forced through the linker's --wrap: each wrapped call goes to the
// real zlib unless a test asks it to fail once.
#include <zykio/zyk_ofstream.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "zyk_file_support.hpp"

namespace {
int fail_deflate_init = 0;  // result to return instead of calling zlib, or 0
int fail_deflate = 0;
int fail_deflate_end = 0;
}  // namespace

extern "C" {
int __real_deflateInit_(z_streamp, int, const char*, int);
int __real_deflate(z_streamp, int);
int __real_deflateEnd(z_streamp);

int __wrap_deflateInit_(z_streamp strm, int level, const char* version, int size) {
  if (int result = fail_deflate_init) {
    fail_deflate_init = 0;
    return result;
  }
  return __real_deflateInit_(strm, level, version, size);
}

int __wrap_deflate(z_streamp strm, int flush) {
  if (int result = fail_deflate) {
    fail_deflate = 0;
    return result;
  }
  return __real_deflate(strm, flush);
}

// Frees the real state first, so a forced failure leaks nothing.
int __wrap_deflateEnd(z_streamp strm) {
  const int real = __real_deflateEnd(strm);
  if (int result = fail_deflate_end) {
    fail_deflate_end = 0;
    return result;
  }
  return real;
}
}

using namespace zykio;
namespace fs = std::filesystem;

TEST(ZykOfstreamZlib, InitFailureLeavesHeaderOnlyAndCloseWritesTheCount) {
  const fs::path path = zyk_test::scratch_dir() / "init.zyk";
  float x = 0;
  zyk_ofstream stream;
  stream.bind("x", &x, 1, data_types::float32);
  fail_deflate_init = Z_MEM_ERROR;
  try {
    stream.open(path.string());
    FAIL() << "expected a runtime_error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(
        "Unable to initialize a zlib deflate stream for output stream \"" + path.string() + "\".",
        std::string(e.what()));
  }
  // Writing in Header only meets an uninitialised compressor.
  EXPECT_THROW(stream.write_next_particle(), std::runtime_error);
  stream.close();
  const zyk_test::bytes file = zyk_test::read_file(path);
  ASSERT_EQ(68u + 44u, file.size());  // header and table, no body
  EXPECT_EQ(1, zyk_test::read_le64(file, 48));
}

TEST(ZykOfstreamZlib, DeflateStreamErrorNamesTheFile) {
  const fs::path path = zyk_test::scratch_dir() / "deflate.zyk";
  float x = 0;
  zyk_ofstream stream;
  stream.bind("x", &x, 1, data_types::float32);
  stream.open(path.string());
  stream.write_next_particle();
  fail_deflate = Z_STREAM_ERROR;
  try {
    stream.write_next_particle();
    FAIL() << "expected a runtime_error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ("deflate() call writing to \"" + path.string() + "\" failed:\n\tstream error",
              std::string(e.what()));
  }
}

TEST(ZykOfstreamZlib, FinishingErrorEndsTheLoopAndReleasesEverything) {
  const fs::path path = zyk_test::scratch_dir() / "finish.zyk";
  float x = 0;
  zyk_ofstream stream;
  stream.bind("x", &x, 1, data_types::float32);
  stream.open(path.string());
  stream.write_next_particle();
  fail_deflate = Z_DATA_ERROR;
  try {
    stream.close();
    FAIL() << "expected a runtime_error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ("deflate() call finishing \"" + path.string() + "\" failed:\n\tdata error",
              std::string(e.what()));
  }
  // The file is closed unfinished, its count still -1; a later close does nothing.
  EXPECT_NO_THROW(stream.close());
  EXPECT_EQ(-1, zyk_test::read_le64(zyk_test::read_file(path), 48));
}

TEST(ZykOfstreamZlib, DeflateEndFailureKeepsTheFileUntilTheNextClose) {
  const fs::path path = zyk_test::scratch_dir() / "end.zyk";
  float x = 0.5f;
  zyk_ofstream stream;
  stream.bind("x", &x, 1, data_types::float32);
  stream.open(path.string());
  stream.write_next_particle();
  stream.write_next_particle();
  fail_deflate_end = Z_DATA_ERROR;
  try {
    stream.close();
    FAIL() << "expected a runtime_error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ("deflateEnd() error for \"" + path.string() + "\" was:data error",
              std::string(e.what()));
  }
  // Header only: the body is complete; the count arrives with the next close.
  stream.close();
  const zyk_test::bytes file = zyk_test::read_file(path);
  EXPECT_EQ(2, zyk_test::read_le64(file, 48));
  const auto body = zyk_test::inflate_body(file, 112);
  EXPECT_TRUE(body.stream_ended);
  EXPECT_EQ(8u, body.data.size());
}
