// zykinfo: a colour component as a byte, as --preview and --html draw it.
//
// Clamped to 0..1 (NaN as 0), times 255, rounded half away from zero: 0.5 is 128.
#ifndef ZYKINFO_COLOUR_BYTE_HPP
#define ZYKINFO_COLOUR_BYTE_HPP

#include <cmath>

namespace zykinfo {

inline unsigned char colour_byte(double value) {
  if (!(value > 0)) return 0;  // NaN too
  if (value >= 1) return 255;
  return static_cast<unsigned char>(std::lround(value * 255));
}

}  // namespace zykinfo

#endif  // ZYKINFO_COLOUR_BYTE_HPP
