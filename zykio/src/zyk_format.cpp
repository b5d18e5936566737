/*
 * Hands out the format's magic bytes, as a little-endian number, and its signature.
 */
#include <zykio/zyk_format.hpp>

#include "little_endian.hpp"

namespace zykio {
namespace detail {

std::uint64_t zyk_magic_number() {
  return load_le64(zyk_format::magic);
}

const char* zyk_signature_string() {
  return zyk_format::signature;
}

}  // namespace detail
}  // namespace zykio
