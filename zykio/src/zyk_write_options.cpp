/*
 * Settles how many threads compress a file, and reports which deflate implementation the build
 * uses for fast compression.
 */
#include <zykio/zyk_write_options.hpp>

#include <algorithm>
#include <thread>

namespace zykio {

unsigned max_write_threads() {
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  // Capping the hardware count before multiplying bounds the product: 8 hardware threads allow 32,
  // or absolute_max_threads if lower.
  return std::min(zyk_write_options::absolute_max_threads,
                  std::min(hardware, zyk_write_options::absolute_max_threads) * 4);
}

unsigned write_threads(unsigned requested) {
  const unsigned threads =
      requested != 0 ? requested : std::max(1u, std::thread::hardware_concurrency());
  return std::min(threads, max_write_threads());
}

const char* fast_compression_name() {
  return fast_compression_uses_isal() ? "ISA-L level 2" : "zlib level 1";
}

bool fast_compression_uses_isal() {
#if ZYK_WITH_ISAL
  return true;
#else
  return false;
#endif
}
}  // namespace zykio
