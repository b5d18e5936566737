#include "blosc_block.hpp"

#include <blosc.h>

#include <cstdint>

#include "damaged_grid.hpp"
#include "message_text.hpp"

namespace zykconvert {
namespace vdb {

namespace {

// OpenVDB pads a block below this size with zeros before compressing it.
constexpr std::size_t padded_bytes = 128;

}  // namespace

std::unique_ptr<char[]> expand_blosc(const char* block, std::size_t stored, std::size_t expected,
                                     const std::string& what) {
  // blosc_cbuffer_validate reads the 16-byte header: the compressed size it gives must fit in
  // the stored bytes, and it gives the size the block expands to.
  std::size_t header_bytes = 0;
  if (stored < BLOSC_MIN_HEADER_LENGTH ||
      blosc_cbuffer_validate(block, stored, &header_bytes) != 0) {
    throw damaged_grid(what + ": its " + text(stored) + " compressed bytes are not a blosc block");
  }
  const bool padded = expected < padded_bytes && header_bytes == padded_bytes;
  if (header_bytes != expected && !padded) {
    throw damaged_grid(what + ": its compressed bytes expand to " + text(header_bytes) +
                       " bytes where " + text(expected) + " are needed");
  }
  std::unique_ptr<char[]> out(new char[header_bytes]);
  const int got = blosc_decompress_ctx(block, out.get(), header_bytes, 1);
  if (got < 0 || std::size_t(got) != header_bytes) {
    throw damaged_grid(what + ": its compressed bytes do not expand (blosc error " +
                       std::to_string(got) + ")");
  }
  return out;
}

}  // namespace vdb
}  // namespace zykconvert
