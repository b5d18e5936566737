// Little-endian loads and stores of the file's integers, at any address.
#ifndef ZYKIO_SRC_LITTLE_ENDIAN_HPP
#define ZYKIO_SRC_LITTLE_ENDIAN_HPP

#include <cstdint>

namespace zykio {
namespace detail {

// Stores and loads integers lowest byte first, one byte at a time, so neither the host's byte
// order nor the alignment of the address matters.
inline void store_le32(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline void store_le64(unsigned char* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline std::uint32_t load_le32(const unsigned char* at) {
  std::uint32_t value = 0;
  // Starts at the highest byte, so each shift makes room for the next lower one: bytes 01 02 00 00
  // give 0, 0, 2 and then 0x0201, which is 513.
  for (int i = 3; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

inline std::uint64_t load_le64(const unsigned char* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

}  // namespace detail
}  // namespace zykio

#endif  // ZYKIO_SRC_LITTLE_ENDIAN_HPP
