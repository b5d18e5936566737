#include "base64.hpp"

#include <algorithm>

namespace zykinfo {

void write_base64(std::ostream& out, const unsigned char* data, std::size_t size) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  constexpr std::size_t chunk = 3 * 4096;  // bytes encoded per write
  char text[chunk / 3 * 4];
  for (std::size_t begin = 0; begin < size; begin += chunk) {
    const std::size_t end = std::min(size, begin + chunk);
    char* t = text;
    std::size_t i = begin;
    for (; i + 3 <= end; i += 3) {
      const unsigned long group = (static_cast<unsigned long>(data[i]) << 16) |
                                  (static_cast<unsigned long>(data[i + 1]) << 8) | data[i + 2];
      *t++ = alphabet[(group >> 18) & 63];
      *t++ = alphabet[(group >> 12) & 63];
      *t++ = alphabet[(group >> 6) & 63];
      *t++ = alphabet[group & 63];
    }
    if (i < end) {  // the last one or two bytes
      const bool two = i + 1 < end;
      const unsigned long group = (static_cast<unsigned long>(data[i]) << 16) |
                                  (two ? static_cast<unsigned long>(data[i + 1]) << 8 : 0);
      *t++ = alphabet[(group >> 18) & 63];
      *t++ = alphabet[(group >> 12) & 63];
      *t++ = two ? alphabet[(group >> 6) & 63] : '=';
      *t++ = '=';
    }
    out.write(text, t - text);
  }
}

}  // namespace zykinfo
