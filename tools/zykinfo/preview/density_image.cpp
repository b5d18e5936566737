/*
 * Accumulates particle counts and colour sums per pixel through add, then turns them into colours
 * in shade. Brightness depends on the densest pixel, so a final colour is known only once the last
 * particle has been added.
 */
#include "density_image.hpp"

#include <algorithm>
#include <cmath>

namespace zykinfo {

density_image::density_image(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height) {}

void density_image::add(std::uint32_t x, std::uint32_t y, const unsigned char rgb[3]) {
  sums& s = pixels_[static_cast<std::size_t>(y) * width_ + x];
  // A full pixel drops the particle whole, count and colour alike, so its mean stays that of the
  // particles counted.
  if (s.count == max_summed) return;
  ++s.count;
  for (int k = 0; k < 3; ++k) s.rgb[k] += rgb[k];
}

rgb_image density_image::shade(const unsigned char background[3]) const {
  std::uint32_t densest = 0;
  for (const sums& s : pixels_) densest = std::max(densest, s.count);
  // brightness(n) = lowest + (1 - lowest) * log(n) / log(densest): 1 for the densest pixel.
  const double per_log = densest > 1 ? (1 - lowest_brightness) / std::log(densest) : 0;

  rgb_image image(width_, height_, background);
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    const sums& s = pixels_[i];
    if (s.count == 0) continue;
    // With a densest count of 100, a pixel of 10 gets 0.3 + 0.7 * 0.5 = 0.65; a mean of 200 over a
    // background of 16 then becomes 136.
    const double brightness = densest > 1 ? lowest_brightness + per_log * std::log(s.count) : 1.0;
    unsigned char* out = &image.pixels[3 * i];
    for (int k = 0; k < 3; ++k) {
      const double mean = static_cast<double>(s.rgb[k]) / s.count;
      const double value = background[k] + (mean - background[k]) * brightness;
      out[k] = static_cast<unsigned char>(std::clamp(std::lround(value), 0L, 255L));
    }
  }
  return image;
}

}  // namespace zykinfo
