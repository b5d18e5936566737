// zlib failures forced through the linker's --wrap: each wrapped call goes to the
// real zlib unless a test asks it to fail once. The worker threads of a stream with
// write options call them too, so the requests are atomic.
#include <zykio/zyk_ofstream.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "zyk_file_support.hpp"

namespace {
std::atomic<int> fail_deflate_init{0};  // result to return instead of calling zlib, or 0
std::atomic<int> fail_deflate{0};
std::atomic<int> fail_deflate_end{0};
}  // namespace

extern "C" {
int __real_deflateInit_(z_streamp, int, const char*, int);
int __real_deflateInit2_(z_streamp, int, int, int, int, int, const char*, int);
int __real_deflate(z_streamp, int);
int __real_deflateEnd(z_streamp);

int __wrap_deflateInit_(z_streamp strm, int level, const char* version, int size) {
  if (int result = fail_deflate_init.exchange(0)) return result;
  return __real_deflateInit_(strm, level, version, size);
}

// The workers' raw compressors start here; the same request makes them fail.
int __wrap_deflateInit2_(z_streamp strm, int level, int method, int window_bits, int memory_level,
                         int strategy, const char* version, int size) {
  if (int result = fail_deflate_init.exchange(0)) return result;
  return __real_deflateInit2_(strm, level, method, window_bits, memory_level, strategy, version,
                              size);
}

int __wrap_deflate(z_streamp strm, int flush) {
  if (int result = fail_deflate.exchange(0)) return result;
  return __real_deflate(strm, flush);
}

// Frees the real state first, so a forced failure leaks nothing.
int __wrap_deflateEnd(z_streamp strm) {
  const int real = __real_deflateEnd(strm);
  if (int result = fail_deflate_end.exchange(0)) return result;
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

namespace {

zyk_write_options two_threads() {
  zyk_write_options options;
  options.threads = 2;
  options.block_size = 4096;
  return options;
}

}  // namespace

TEST(ZykOfstreamZlibParallel, InitFailureLeavesHeaderOnlyAndCloseWritesTheCount) {
  const fs::path path = zyk_test::scratch_dir() / "init.zyk";
  float x = 0;
  zyk_ofstream stream;
  stream.bind("x", &x, 1, data_types::float32);
  fail_deflate_init = Z_MEM_ERROR;
  try {
    stream.open(path.string(), two_threads());
    FAIL() << "expected a runtime_error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(
        "Unable to initialize a zlib deflate stream for output stream \"" + path.string() + "\".",
        std::string(e.what()));
  }
  stream.close();
  const zyk_test::bytes file = zyk_test::read_file(path);
  ASSERT_EQ(68u + 44u, file.size());  // header and table, no body
  EXPECT_EQ(0, zyk_test::read_le64(file, 48));
}

// A worker's failure reaches the caller in a later write_next_particle, with the single
// stream's message; the file is given up (count -1) and the workers are joined.
TEST(ZykOfstreamZlibParallel, WorkerDeflateFailureIsRaisedByWriteNextParticle) {
  const fs::path path = zyk_test::scratch_dir() / "worker.zyk";
  float x[4] = {};
  zyk_ofstream stream;
  stream.bind("x", x, 4, data_types::float32);
  stream.open(path.string(), two_threads());
  for (int i = 0; i < 1000; ++i) stream.write_next_particle();  // some blocks on their way
  fail_deflate = Z_STREAM_ERROR;
  std::string message;
  for (int i = 0; i < 100000 && message.empty(); ++i) {
    x[0] = static_cast<float>(i);
    try {
      stream.write_next_particle();
    } catch (const std::runtime_error& e) {
      message = e.what();
    }
  }
  fail_deflate = 0;
  EXPECT_EQ("deflate() call writing to \"" + path.string() + "\" failed:\n\tstream error", message);
  EXPECT_NO_THROW(stream.close());
  EXPECT_EQ(-1, zyk_test::read_le64(zyk_test::read_file(path), 48));
}

TEST(ZykOfstreamZlibParallel, LastBlockFailureIsRaisedByClose) {
  const fs::path path = zyk_test::scratch_dir() / "finish.zyk";
  float x = 0;
  zyk_ofstream stream;
  stream.bind("x", &x, 1, data_types::float32);
  stream.open(path.string(), two_threads());
  stream.write_next_particle();
  fail_deflate = Z_DATA_ERROR;
  try {
    stream.close();
    FAIL() << "expected a runtime_error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ("deflate() call finishing \"" + path.string() + "\" failed:\n\tdata error",
              std::string(e.what()));
  }
  EXPECT_NO_THROW(stream.close());
  EXPECT_EQ(-1, zyk_test::read_le64(zyk_test::read_file(path), 48));
}

TEST(ZykOfstreamZlibParallel, DeflateEndFailureKeepsTheFileUntilTheNextClose) {
  const fs::path path = zyk_test::scratch_dir() / "end.zyk";
  float x = 0.5f;
  zyk_ofstream stream;
  stream.bind("x", &x, 1, data_types::float32);
  stream.open(path.string(), two_threads());
  for (int i = 0; i < 3000; ++i) stream.write_next_particle();  // 12000 bytes: three blocks
  fail_deflate_end = Z_DATA_ERROR;
  try {
    stream.close();
    FAIL() << "expected a runtime_error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ("deflateEnd() error for \"" + path.string() + "\" was:data error",
              std::string(e.what()));
  }
  stream.close();
  const zyk_test::bytes file = zyk_test::read_file(path);
  EXPECT_EQ(3000, zyk_test::read_le64(file, 48));
  const auto body = zyk_test::inflate_body(file, 112);
  EXPECT_TRUE(body.stream_ended);
  EXPECT_EQ(12000u, body.data.size());
}
