#include "page_deflate.hpp"

#include <zlib.h>

#include <stdexcept>

namespace zykinfo {

std::vector<unsigned char> deflate_page_data(const std::vector<unsigned char>& data) {
  // Level 6: see docs/performance.md for the sizes and times of the levels tried.
  constexpr int level = 6;
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<unsigned char> out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) {
    throw std::runtime_error("zykinfo cannot deflate the page's data");
  }
  out.resize(size);
  return out;
}

}  // namespace zykinfo
