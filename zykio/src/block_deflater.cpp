#include "block_deflater.hpp"

#include <cstring>
#include <stdexcept>

namespace zykio {
namespace detail {

namespace {

constexpr int raw_window_bits = -15;  // negative: raw deflate, no zlib header or trailer
constexpr int memory_level = 8;

// Room for the sync flush's empty stored block and the bits pending before it, which
// deflateBound leaves out.
constexpr std::size_t flush_allowance = 16;

}  // namespace

deflate_block::deflate_block(std::size_t block_size)
    : input(new unsigned char[deflate_window_size + block_size]) {}

block_deflater::block_deflater(const std::string& file_name, int level) : file_name(file_name) {
  std::memset(&stream, 0, sizeof stream);
  if (deflateInit2(&stream, level, Z_DEFLATED, raw_window_bits, memory_level, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    throw std::runtime_error("Unable to initialize a zlib deflate stream for output stream \"" +
                             file_name + "\".");
}

block_deflater::~block_deflater() {
  end();
}

int block_deflater::end() {
  if (ended) return Z_OK;
  ended = true;
  // A block ended by a sync flush leaves the stream mid-way, which deflateEnd would report
  // as discarded data; between blocks nothing is pending, so it starts afresh first.
  deflateReset(&stream);
  return deflateEnd(&stream);
}

void block_deflater::fail(const deflate_block& block, int result) const {
  const char* action = block.last ? "deflate() call finishing \"" : "deflate() call writing to \"";
  throw std::runtime_error(action + file_name + "\" failed:\n\t" + zError(result));
}

void block_deflater::compress(deflate_block& block) {
  int result = deflateReset(&stream);
  if (result == Z_OK && block.dictionary_size > 0)
    result =
        deflateSetDictionary(&stream, block.input.get(), static_cast<uInt>(block.dictionary_size));
  if (result != Z_OK) fail(block, result);

  unsigned char* data = block.input.get() + block.dictionary_size;
  const std::size_t bound = deflateBound(&stream, block.data_size()) + flush_allowance;
  if (block.output.size() < bound) block.output.resize(bound);
  block.output_size = 0;
  stream.next_in = data;
  stream.avail_in = static_cast<uInt>(block.data_size());
  const int flush = block.last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    // The bound should always hold; should it not, the output grows instead of failing.
    if (block.output_size == block.output.size()) block.output.resize(block.output.size() * 2);
    stream.next_out = block.output.data() + block.output_size;
    stream.avail_out = static_cast<uInt>(block.output.size() - block.output_size);
    result = deflate(&stream, flush);
    block.output_size = block.output.size() - stream.avail_out;
    // Z_OK and Z_BUF_ERROR only mean "more output to come" while the output is full.
    if (result == Z_STREAM_END && block.last) break;
    if (result != Z_OK && result != Z_BUF_ERROR) fail(block, result);
    if (!block.last && stream.avail_in == 0 && stream.avail_out != 0) break;
  }
  block.checksum = adler32(adler32(0, Z_NULL, 0), data, static_cast<uInt>(block.data_size()));
}

}  // namespace detail
}  // namespace zykio
