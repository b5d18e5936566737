// zykinfo --preview: a picture in which each pixel shows how many particles fall on it.
//
// Each pixel sums the particles drawn on it and their colours (as bytes, 0..255). When the
// picture is made, a pixel with particles takes their mean colour at a brightness that
// grows with the logarithm of their count: a pixel of one particle at `lowest_brightness`,
// the densest pixel of the picture at full brightness, blended over the background (so a
// picture with at most one particle a pixel shows each in its own colour). Sums stop at
// max_summed particles a pixel, where their colour sums would overflow; that pixel is the
// densest long before.
//
// Memory: 16 bytes a pixel (268 MB for 4096 x 4096).
#ifndef ZYKINFO_DENSITY_IMAGE_HPP
#define ZYKINFO_DENSITY_IMAGE_HPP

#include <cstdint>
#include <vector>

#include "png_writer.hpp"

namespace zykinfo {

class density_image {
 public:
  /// Brightness of a pixel that one particle falls on, over the background: 0..1.
  static constexpr double lowest_brightness = 0.3;
  /// Particles a pixel sums: 255 times this fits in 32 bits.
  static constexpr std::uint32_t max_summed = std::uint32_t{1} << 24;

  density_image(std::uint32_t width, std::uint32_t height);

  /// Adds a particle of colour `rgb` at (x, y), which must be inside the picture.
  void add(std::uint32_t x, std::uint32_t y, const unsigned char rgb[3]);

  /// The picture on `background`.
  rgb_image shade(const unsigned char background[3]) const;

 private:
  struct sums {
    std::uint32_t count = 0;
    std::uint32_t rgb[3] = {0, 0, 0};
  };

  std::uint32_t width_;
  std::uint32_t height_;
  std::vector<sums> pixels_;
};

}  // namespace zykinfo

#endif  // ZYKINFO_DENSITY_IMAGE_HPP
