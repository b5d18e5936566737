// zykinfo: writes an 8-bit RGB picture as a PNG file (libpng).
#ifndef ZYKINFO_PNG_WRITER_HPP
#define ZYKINFO_PNG_WRITER_HPP

#include <cstdint>
#include <string>
#include <vector>

namespace zykinfo {

/// An RGB picture, rows top to bottom, three bytes per pixel.
struct rgb_image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<unsigned char> pixels;  ///< width * height * 3 bytes

  rgb_image(std::uint32_t width, std::uint32_t height, const unsigned char background[3]);
  unsigned char* pixel(std::uint32_t x, std::uint32_t y) {
    return &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
  }
};

/// Writes the picture to a temporary file beside `path` and renames it over `path` once it is
/// complete; until then `path` is left as it was, whatever fails. Throws std::runtime_error
/// "<path>: cannot write the PNG file (<the system's or libpng's reason>)", or the
/// replacing_file errors (no temporary file in the folder, a failed rename).
void write_png(const std::string& path, const rgb_image& image);

}  // namespace zykinfo

#endif  // ZYKINFO_PNG_WRITER_HPP
