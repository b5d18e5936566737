#include "base64.hpp"

#include <algorithm>

#include "side_by_side.hpp"

namespace zykinfo {
namespace {

// Encodes `size` bytes at `data` into `text`, padding the last group; returns the text's end.
char* encode(const unsigned char* data, std::size_t size, char* text) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  char* t = text;
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const unsigned long group = (static_cast<unsigned long>(data[i]) << 16) |
                                (static_cast<unsigned long>(data[i + 1]) << 8) | data[i + 2];
    *t++ = alphabet[(group >> 18) & 63];
    *t++ = alphabet[(group >> 12) & 63];
    *t++ = alphabet[(group >> 6) & 63];
    *t++ = alphabet[group & 63];
  }
  if (i < size) {  // the last one or two bytes
    const bool two = i + 1 < size;
    const unsigned long group = (static_cast<unsigned long>(data[i]) << 16) |
                                (two ? static_cast<unsigned long>(data[i + 1]) << 8 : 0);
    *t++ = alphabet[(group >> 18) & 63];
    *t++ = alphabet[(group >> 12) & 63];
    *t++ = two ? alphabet[(group >> 6) & 63] : '=';
    *t++ = '=';
  }
  return t;
}

}  // namespace

void write_base64(std::ostream& out, const unsigned char* data, std::size_t size) {
  constexpr std::size_t chunk = 3 * 4096;  // bytes encoded per write
  char text[chunk / 3 * 4];
  for (std::size_t begin = 0; begin < size; begin += chunk) {
    const char* end = encode(data + begin, std::min(chunk, size - begin), text);
    out.write(text, end - text);
  }
}

std::string base64_text(const unsigned char* data, std::size_t size) {
  // Pieces of whole groups, so that only the last can end in padding.
  constexpr std::size_t piece = std::size_t{3} << 18;
  std::string text((size + 2) / 3 * 4, '\0');
  side_by_side((size + piece - 1) / piece, [&](std::size_t p) {
    const std::size_t begin = p * piece;
    encode(data + begin, std::min(piece, size - begin), &text[begin / 3 * 4]);
  });
  return text;
}

}  // namespace zykinfo
