// isal_block_deflater: compresses one block of a zlib body as raw deflate with ISA-L, as
// block_deflater does with zlib: primed with the 32 KiB before it, sync-flushed but for the
// last block, so that the blocks join into one zlib stream.
#ifndef ZYKIO_SRC_ISAL_BLOCK_DEFLATER_HPP
#define ZYKIO_SRC_ISAL_BLOCK_DEFLATER_HPP

#include <isa-l/igzip_lib.h>

#include <cstdint>
#include <memory>
#include <string>

#include "block_deflater.hpp"

namespace zykio {
namespace detail {

/// Messages are those of the zlib block compressor, with ISA-L's return code as the text.
class isal_block_deflater : public block_compressor {
 public:
  /// level: ISA-L's, 1 to 3. Allocates the level's working memory.
  isal_block_deflater(const std::string& file_name, int level);

  void compress(deflate_block& block) override;
  /// Nothing to end: ISA-L's stream holds no resources but the level buffer.
  int end() override;

 private:
  [[noreturn]] void fail(const deflate_block& block, int result) const;

  std::string file_name;
  int level;
  std::unique_ptr<unsigned char[]> level_buffer;
  std::uint32_t level_buffer_size;
  isal_zstream stream;
};

/// Text for an isal_deflate or isal_deflate_set_dict result.
const char* isal_error_text(int result);

}  // namespace detail
}  // namespace zykio

#endif  // ZYKIO_SRC_ISAL_BLOCK_DEFLATER_HPP
