/*
 * Fills pictures with a background colour and hands their packed RGB rows to libpng, turning a
 * failed write into an exception that names the path.
 */
#include "png_writer.hpp"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace zykinfo {

rgb_image::rgb_image(std::uint32_t width, std::uint32_t height, const unsigned char background[3])
    : width(width), height(height), pixels(static_cast<std::size_t>(width) * height * 3) {
  for (std::size_t i = 0; i < pixels.size(); i += 3) std::memcpy(&pixels[i], background, 3);
}

void write_png(const std::string& path, const rgb_image& image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGB;
  // The stride counts components, one byte each here: a picture 100 wide has rows of 300 with no
  // padding. Being positive, it puts the first row at the top.
  const int written = png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(),
                                              static_cast<png_int_32>(image.width * 3), nullptr);
  const std::string reason = png.message;
  png_image_free(&png);
  if (!written) throw std::runtime_error(path + ": cannot write the PNG file (" + reason + ")");
}

}  // namespace zykinfo
