/*
 * Writes a picture through libpng into a temporary file, closes that file, and commits it to the
 * target path only after the steps before have succeeded. The first system error met is kept and
 * reported ahead of libpng's message.
 */
#include "png_writer.hpp"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "tools/common/replacing_file.hpp"

namespace zykinfo {
namespace {

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
  throw std::runtime_error(path + ": cannot write the PNG file (" + reason + ")");
}

}  // namespace

rgb_image::rgb_image(std::uint32_t width, std::uint32_t height, const unsigned char background[3])
    : width(width), height(height), pixels(static_cast<std::size_t>(width) * height * 3) {
  for (std::size_t i = 0; i < pixels.size(); i += 3) std::memcpy(&pixels[i], background, 3);
}

void write_png(const std::string& path, const rgb_image& image) {
  // libpng removes a file it fails to write, so it writes a temporary one beside `path`.
  zyktools::replacing_file out(path);
  std::FILE* file = std::fopen(out.temp_path().c_str(), "wb");
  if (file == nullptr) fail(path, std::strerror(errno));

  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGB;
  // Cleared so that a value left by an earlier call is not taken for the cause of a failed write.
  errno = 0;
  const int written = png_image_write_to_stdio(&png, file, 0, image.pixels.data(),
                                               static_cast<png_int_32>(image.width * 3), nullptr);
  // The system's reason for a failed write says more than libpng's "Write Error".
  int error = std::ferror(file) ? errno : 0;
  const std::string reason = png.message;
  png_image_free(&png);
  // Buffered bytes may leave the process only here or in fclose, so both can fail after libpng
  // reports success. The file is closed before either check below throws.
  if (std::fflush(file) != 0 && error == 0) error = errno;
  if (std::fclose(file) != 0 && error == 0) error = errno;
  if (!written) fail(path, error != 0 ? std::strerror(error) : reason);
  if (error != 0) fail(path, std::strerror(error));
  out.commit();
}

}  // namespace zykinfo
