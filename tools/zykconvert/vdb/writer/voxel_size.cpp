#include "voxel_size.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "shortest_text.hpp"
#include "tools/zykconvert/conversion_error.hpp"

namespace zykconvert {
namespace vdb {

namespace {

using openvdb::Vec3d;
using openvdb::Vec3f;

// Largest voxel coordinate used: far inside VDB's 32-bit coordinates.
constexpr double coordinate_limit = 1073741824.0;  // 2^30
constexpr double points_per_voxel = 8;
// OpenVDB refuses a transform whose scale is near 0; 2^-16 is well clear of that.
constexpr int finest_voxel_exponent = -16;

// The power of two nearest to `size` (> 0, finite) on a logarithmic scale.
double power_of_two_voxel_size(double size) {
  return std::ldexp(1.0, static_cast<int>(std::lround(std::log2(size))));
}

class voxel_size_choice {
 public:
  voxel_size_choice(const position_values& positions, double asked, const std::string& name)
      : positions(positions), asked(asked), name(name) {}

  // The first record whose position does not come back bit for bit at this voxel size, or
  // the number of records when all do. Mirrors OpenVDB's arithmetic: the voxel is the
  // rounded index-space position, the offset the float difference.
  std::uint64_t first_inexact(double voxel_size) const {
    const double inverse = 1.0 / voxel_size;
    for (std::uint64_t n = 0; n < positions.size(); ++n) {
      Vec3f p;
      positions.getPos(n, p);
      for (int a = 0; a < 3; ++a) {
        const double index = static_cast<double>(p[a]) * inverse;
        if (!(std::abs(index) < coordinate_limit)) return n;
        const auto voxel = static_cast<std::int32_t>(std::floor(index + 0.5));
        const auto offset = static_cast<float>(index - voxel);
        const auto back = static_cast<float>(index_coordinate(voxel, offset) * voxel_size);
        if (std::memcmp(&back, &p[a], sizeof back) != 0) return n;
      }
    }
    return positions.size();
  }

  std::string position_text(std::uint64_t n) const {
    Vec3f p;
    positions.getPos(n, p);
    std::ostringstream text;
    text.precision(9);
    text << "record " << n << " (position " << p[0] << " " << p[1] << " " << p[2] << ")";
    return text.str();
  }

  // The box around the positions and their largest magnitude; every position finite.
  struct position_bounds {
    Vec3d low{std::numeric_limits<double>::max()};
    Vec3d high{-std::numeric_limits<double>::max()};
    double largest = 0;
  };

  position_bounds bounds() const {
    position_bounds b;
    for (std::uint64_t i = 0; i < positions.size(); ++i) {
      Vec3f p;
      positions.getPos(i, p);
      for (int a = 0; a < 3; ++a) {
        if (!std::isfinite(p[a])) {
          throw conversion_error(name, "channel \"Position\": " + position_text(i) +
                                           " is not finite; VDB cannot place it");
        }
        b.low[a] = std::min(b.low[a], double(p[a]));
        b.high[a] = std::max(b.high[a], double(p[a]));
        b.largest = std::max(b.largest, std::abs(double(p[a])));
      }
    }
    return b;
  }

  // See choose_voxel_size.
  double choose() const {
    const std::uint64_t n = positions.size();
    const position_bounds b = bounds();
    const double smallest = std::ldexp(
        1.0, std::max(finest_voxel_exponent, std::ilogb(b.largest / coordinate_limit) + 1));
    double size = 0;
    if (asked > 0) {
      size = power_of_two_voxel_size(asked);
      if (size < smallest) {
        throw conversion_error(name, "voxel size " + shortest_text(size) +
                                         " is too small: it must be at least " +
                                         shortest_text(smallest) + " for these positions");
      }
    } else {
      size = std::max(smallest, auto_voxel_size(b.low, b.high, n));
    }
    std::uint64_t bad = first_inexact(size);
    if (bad < n && asked <= 0) {
      size = smallest;  // the finest offsets there are
      bad = first_inexact(size);
    }
    if (bad < n) {
      throw conversion_error(name, "channel \"Position\": " + position_text(bad) +
                                       " cannot be kept exactly at voxel size " +
                                       shortest_text(size));
    }
    return size;
  }

  static double auto_voxel_size(const Vec3d& low, const Vec3d& high, std::uint64_t n) {
    if (n < 2) return 1;
    Vec3d extent = high - low;
    const double widest = std::max({extent[0], extent[1], extent[2]});
    if (widest <= 0) return 1;
    double volume = 1;
    for (int a = 0; a < 3; ++a) volume *= extent[a] > 0 ? extent[a] : widest;
    return power_of_two_voxel_size(std::cbrt(volume * points_per_voxel / double(n)));
  }

 private:
  const position_values& positions;
  double asked;
  const std::string& name;
};

}  // namespace

double choose_voxel_size(const position_values& positions, double asked, const std::string& name) {
  return voxel_size_choice(positions, asked, name).choose();
}

}  // namespace vdb

}  // namespace zykconvert
