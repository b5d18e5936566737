/*
 * Wraps ISA-L's resumable inflate so that a caller can feed a zlib body piece by piece after
 * testing its two header bytes. The state built in the constructor carries over between steps, so
 * the pieces must arrive in stream order.
 */
#include "isal_inflater.hpp"

#include <isa-l/igzip_lib.h>

namespace zykio {
namespace detail {

isal_inflater::isal_inflater() : state(new inflate_state) {
  isal_inflate_init(state.get());
  // The header is the caller's; ISA-L checks the Adler-32 after the deflate data.
  state->crc_flag = ISAL_ZLIB_NO_HDR_VER;
}

isal_inflater::~isal_inflater() = default;

isal_inflater::outcome isal_inflater::step(const unsigned char*& next_in, std::size_t& avail_in,
                                           unsigned char*& next_out, std::uint32_t& avail_out) {
  constexpr std::size_t most_in = UINT32_MAX;
  // ISA-L counts input in 32 bits, so a larger avail_in is fed in part and the rest stays for a
  // later step.
  const std::uint32_t fed = static_cast<std::uint32_t>(avail_in < most_in ? avail_in : most_in);
  state->next_in = const_cast<unsigned char*>(next_in);
  state->avail_in = fed;
  state->next_out = next_out;
  state->avail_out = avail_out;
  const int result = isal_inflate(state.get());
  const std::uint32_t taken = fed - state->avail_in;
  const std::uint32_t given = avail_out - state->avail_out;
  next_in += taken;
  avail_in -= taken;
  next_out += given;
  avail_out -= given;
  if (result != ISAL_DECOMP_OK) return outcome::gave_up;
  if (state->block_state == ISAL_BLOCK_FINISH) return outcome::ended;
  // A step that moves nothing would repeat forever in a caller's loop, hence giving up.
  return taken == 0 && given == 0 ? outcome::gave_up : outcome::going;
}

std::size_t isal_inflater::bytes_held() const {
  // read_in_length counts bits: 19 bits hold 2 whole bytes.
  const int buffered = state->read_in_length > 0 ? state->read_in_length / 8 : 0;
  const int held = state->tmp_in_size > 0 ? state->tmp_in_size : 0;
  return static_cast<std::size_t>(buffered + held);
}

bool isal_inflater::header_as_zlib_takes(unsigned char first, unsigned char second) {
  constexpr unsigned char deflate_with_32k_window = 0x78;
  constexpr unsigned char preset_dictionary = 0x20;
  // For 0x78 0x9C the sum is 30876, which is 31 * 996.
  return first == deflate_with_32k_window && (second & preset_dictionary) == 0 &&
         (first * 256u + second) % 31 == 0;
}

}  // namespace detail
}  // namespace zykio
