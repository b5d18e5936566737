/*
 * Extends a running Adler-32 over more bytes, with one ISA-L call or a chain of zlib calls.
 */
#include "body_checksum.hpp"

#include <zlib.h>

#include <algorithm>

#if ZYK_WITH_ISAL
#include <isa-l/igzip_lib.h>
#endif

namespace zykio {
namespace detail {

std::uint32_t adler32_add(std::uint32_t adler, const unsigned char* bytes, std::size_t size) {
#if ZYK_WITH_ISAL
  return isal_adler32(adler, bytes, size);
#else
  // zlib's length is 32 bits in older headers.
  constexpr std::size_t piece = std::size_t{1} << 30;
  // 3 GiB takes three passes, each starting from the last one's sum; size 0 returns adler
  // unchanged.
  while (size > 0) {
    const std::size_t now = std::min(size, piece);
    adler = static_cast<std::uint32_t>(adler32(adler, bytes, static_cast<uInt>(now)));
    bytes += now;
    size -= now;
  }
  return adler;
#endif
}

}  // namespace detail
}  // namespace zykio
