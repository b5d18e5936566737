#include "isal_block_deflater.hpp"

#include <stdexcept>

namespace zykio {
namespace detail {

namespace {

// The working memory ISA-L suggests for a level.
std::uint32_t level_buffer_bytes(int level) {
  switch (level) {
    case 1:
      return ISAL_DEF_LVL1_DEFAULT;
    case 2:
      return ISAL_DEF_LVL2_DEFAULT;
    default:
      return ISAL_DEF_LVL3_DEFAULT;
  }
}

// Room for the block headers of incompressible input (stored blocks of at most 64 KiB, 5
// bytes each), the sync flush and the bits pending before it.
std::size_t output_bound(std::size_t input) {
  return input + input / 8192 + 1024;
}

}  // namespace

const char* isal_error_text(int result) {
  switch (result) {
    case INVALID_FLUSH:
      return "invalid flush";
    case INVALID_PARAM:
      return "invalid parameter";
    case ISAL_INVALID_STATE:
      return "invalid state";
    case ISAL_INVALID_LEVEL:
      return "invalid level";
    case ISAL_INVALID_LEVEL_BUF:
      return "level buffer too small";
    case ISAL_INVALID_OPERATION:
      return "invalid operation";
    default:
      return "ISA-L error";
  }
}

isal_block_deflater::isal_block_deflater(const std::string& file_name, int level)
    : file_name(file_name),
      level(level),
      level_buffer(new unsigned char[level_buffer_bytes(level)]),
      level_buffer_size(level_buffer_bytes(level)) {
  isal_deflate_init(&stream);
}

int isal_block_deflater::end() {
  return Z_OK;
}

void isal_block_deflater::fail(const deflate_block& block, int result) const {
  const char* action = block.last ? "deflate() call finishing \"" : "deflate() call writing to \"";
  throw std::runtime_error(action + file_name + "\" failed:\n\t" + isal_error_text(result));
}

void isal_block_deflater::compress(deflate_block& block) {
  isal_deflate_init(&stream);
  stream.level = static_cast<std::uint32_t>(level);
  stream.level_buf = level_buffer.get();
  stream.level_buf_size = level_buffer_size;
  stream.gzip_flag = IGZIP_DEFLATE;  // raw: the writer adds the zlib header and trailer
  if (block.dictionary_size > 0) {
    const int result = isal_deflate_set_dict(&stream, block.input.get(),
                                             static_cast<std::uint32_t>(block.dictionary_size));
    if (result != COMP_OK) fail(block, result);
  }

  unsigned char* data = block.input.get() + block.dictionary_size;
  const std::size_t bound = output_bound(block.data_size());
  if (block.output.size() < bound) block.output.resize(bound);
  block.output_size = 0;
  stream.next_in = data;
  stream.avail_in = static_cast<std::uint32_t>(block.data_size());
  stream.end_of_stream = block.last ? 1 : 0;
  stream.flush = block.last ? NO_FLUSH : SYNC_FLUSH;
  for (;;) {
    // The bound should always hold; should it not, the output grows instead of failing.
    if (block.output_size == block.output.size()) block.output.resize(block.output.size() * 2);
    stream.next_out = block.output.data() + block.output_size;
    stream.avail_out = static_cast<std::uint32_t>(block.output.size() - block.output_size);
    const int result = isal_deflate(&stream);
    block.output_size = block.output.size() - stream.avail_out;
    if (result != COMP_OK) fail(block, result);
    // Every input byte is out once the stream waits for a new block (or has ended).
    const isal_zstate_state state = stream.internal_state.state;
    if (stream.avail_in == 0 &&
        (block.last ? state == ZSTATE_END : state == ZSTATE_NEW_HDR || stream.avail_out != 0))
      break;
  }
  block.checksum = isal_adler32(1, data, block.data_size());
}

}  // namespace detail
}  // namespace zykio
