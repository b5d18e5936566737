#ifndef ZYK_BENCH_DEFLATE_AT_ONCE_HPP
#define ZYK_BENCH_DEFLATE_AT_ONCE_HPP

// The reference the writer benchmarks measure against: one compress2 call (level -1) on the
// whole body, already in memory.

#include <zlib.h>

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace zyk_bench {

/// Compresses body into out, which holds compressBound(body.size()) bytes or more; returns
/// the compressed size.
inline std::size_t deflate_at_once(const std::vector<unsigned char>& body,
                                   std::vector<unsigned char>& out) {
  uLongf size = static_cast<uLongf>(out.size());
  if (compress2(out.data(), &size, body.data(), static_cast<uLong>(body.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  return size;
}

}  // namespace zyk_bench

#endif
