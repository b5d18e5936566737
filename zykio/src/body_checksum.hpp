// body_checksum: the Adler-32 a zlib stream ends with, for a writer that drives raw deflate
// and adds the zlib header and trailer itself.
#ifndef ZYKIO_SRC_BODY_CHECKSUM_HPP
#define ZYKIO_SRC_BODY_CHECKSUM_HPP

#include <cstddef>
#include <cstdint>

namespace zykio {
namespace detail {

/// The Adler-32 of no bytes.
constexpr std::uint32_t adler32_start = 1;

/// The Adler-32 of the bytes summed into `adler` followed by `size` more bytes. ISA-L's where
/// the build has it (several times faster than zlib's), else zlib's: the same value.
std::uint32_t adler32_add(std::uint32_t adler, const unsigned char* bytes, std::size_t size);

/// Stores the checksum as the zlib trailer holds it: 4 bytes, most significant first.
inline void store_zlib_trailer(unsigned char* at, std::uint32_t adler) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(adler >> (24 - 8 * i));
}

}  // namespace detail
}  // namespace zykio

#endif  // ZYKIO_SRC_BODY_CHECKSUM_HPP
