/*
 * Maps a compression choice to a library, a level and a zlib header, then builds the matching
 * compressor. The same method has to reach both steps, because its level is read on the scale of
 * the library its isal flag selects. Without ISA-L compiled in, the factories offer only zlib's
 * block compressor and no single stream.
 */
#include "deflate_method.hpp"

#include <utility>

#if ZYK_WITH_ISAL
#include "isal_block_deflater.hpp"
#include "isal_stream_deflater.hpp"
#endif

namespace zykio {
namespace detail {

deflate_method method_for(zyk_compression compression) {
  // The defaults serve any choice but fast; their header 0x789C is 30876, or 31 * 996, as zlib's
  // header check requires.
  deflate_method method;
  if (compression == zyk_compression::fast) {
    method.isal = fast_compression_uses_isal();
    method.level = method.isal ? 2 : 1;
    // FLEVEL 0, "fastest"; the check bits make 0x7801 a multiple of 31.
    method.zlib_header[1] = 0x01;
  }
  return method;
}

std::unique_ptr<block_compressor> make_block_compressor(const deflate_method& method,
                                                        const std::string& file_name) {
#if ZYK_WITH_ISAL
  if (method.isal) return std::make_unique<isal_block_deflater>(file_name, method.level);
#endif
  return std::make_unique<block_deflater>(file_name, method.level);
}

std::unique_ptr<body_compressor> make_single_stream(const deflate_method& method,
                                                    const std::string& file_name,
                                                    body_compressor::sink output) {
#if ZYK_WITH_ISAL
  if (method.isal)
    return std::make_unique<isal_stream_deflater>(method.level, file_name, std::move(output));
#else
  (void)method;
  (void)file_name;
  (void)output;
#endif
  return nullptr;
}

}  // namespace detail
}  // namespace zykio
