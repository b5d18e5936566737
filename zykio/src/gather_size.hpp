// gather_size: how many bytes of records zyk_ofstream's single zlib stream gathers before
// deflate takes them at once. One call per 64 KiB costs no more than one call for the whole
// body, and the buffer stays small beside deflate's own state in the cache.
#ifndef ZYKIO_SRC_GATHER_SIZE_HPP
#define ZYKIO_SRC_GATHER_SIZE_HPP

#include <cstddef>

namespace zykio {
namespace detail {

constexpr std::size_t gather_size = 65536;

}  // namespace detail
}  // namespace zykio

#endif  // ZYKIO_SRC_GATHER_SIZE_HPP
