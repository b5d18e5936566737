// The wrappers behind zlib_failure.hpp.
#include "zlib_failure.hpp"

#include <zlib.h>

namespace zyk_test {
std::atomic<int> fail_deflate_init{0};
std::atomic<int> fail_deflate{0};
std::atomic<int> fail_deflate_end{0};
}  // namespace zyk_test

extern "C" {
int __real_deflateInit_(z_streamp, int, const char*, int);
int __real_deflateInit2_(z_streamp, int, int, int, int, int, const char*, int);
int __real_deflate(z_streamp, int);
int __real_deflateEnd(z_streamp);

int __wrap_deflateInit_(z_streamp strm, int level, const char* version, int size) {
  if (int result = zyk_test::fail_deflate_init.exchange(0)) return result;
  return __real_deflateInit_(strm, level, version, size);
}

// The workers' raw compressors start here; the same request makes them fail.
int __wrap_deflateInit2_(z_streamp strm, int level, int method, int window_bits, int memory_level,
                         int strategy, const char* version, int size) {
  if (int result = zyk_test::fail_deflate_init.exchange(0)) return result;
  return __real_deflateInit2_(strm, level, method, window_bits, memory_level, strategy, version,
                              size);
}

int __wrap_deflate(z_streamp strm, int flush) {
  if (int result = zyk_test::fail_deflate.exchange(0)) return result;
  return __real_deflate(strm, flush);
}

// Frees the real state first, so a forced failure leaks nothing.
int __wrap_deflateEnd(z_streamp strm) {
  const int real = __real_deflateEnd(strm);
  if (int result = zyk_test::fail_deflate_end.exchange(0)) return result;
  return real;
}
}
