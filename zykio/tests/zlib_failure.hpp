// zlib's compressor calls, made to fail on request. A test binary linked with
// zykio::zlib_failure has deflateInit_, deflateInit2_, deflate and deflateEnd wrapped
// (the linker's --wrap): each call goes to the real zlib unless a test has asked the next
// one to fail. Worker threads call them too, so the requests are atomic.
#ifndef ZYKIO_TESTS_ZLIB_FAILURE_HPP
#define ZYKIO_TESTS_ZLIB_FAILURE_HPP

#include <atomic>

namespace zyk_test {

// The result the next call returns instead of calling zlib, or 0 for none; taken by the
// call it fails.
extern std::atomic<int> fail_deflate_init;  // deflateInit_ and deflateInit2_
extern std::atomic<int> fail_deflate;
extern std::atomic<int> fail_deflate_end;  // after the real deflateEnd has freed the state

}  // namespace zyk_test

#endif  // ZYKIO_TESTS_ZLIB_FAILURE_HPP
