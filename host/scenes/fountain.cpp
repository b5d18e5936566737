#include <zykhost/fountain.h>

#include <maya/MFn.h>
#include <maya/MObject.h>
#include <maya/MVector.h>

#include <cmath>
#include <vector>

namespace zykhost {
namespace {

/// splitmix64: a small, fast generator whose output depends only on the seed.
class random_source {
 public:
  explicit random_source(std::uint64_t seed) : state_(seed) {}

  /// A double in [0, 1).
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

 private:
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  std::uint64_t state_;
};

constexpr double gravity = 9.81;  // m/s^2, pulling along -y
// The sideways lean of the steepest direction per unit of rise: a cone of about 7 degrees
// around +y, a tall jet.
constexpr double cone_spread = 0.12;
constexpr double life_per_rise = 1.8;  // a life lasts this many times the time to the top
constexpr double min_speed = 8.0;      // m/s at emission
constexpr double max_speed = 10.0;
constexpr double peak_height = max_speed * max_speed / (2.0 * gravity);

/// A colour from deep blue near the ground to near white at the top.
MVector colour_at_height(double y) {
  const double t = std::fmin(std::fmax(y / peak_height, 0.0), 1.0);
  return MVector(0.1 + 0.8 * t, 0.3 + 0.65 * t, 0.9 + 0.1 * t);
}

}  // namespace

// Each particle was emitted from the origin some time ago, upward in a cone, and has flown
// under gravity since; its life ends on the way down, above the ground. It fades as it ages.
void generate_fountain(scene& s, const MObject& node, unsigned int count, std::uint64_t seed) {
  std::vector<MVector> position(count), velocity(count), colour(count);
  std::vector<double> id(count), opacity(count);
  random_source random(seed);
  for (unsigned int i = 0; i < count; ++i) {
    const double speed = min_speed + (max_speed - min_speed) * random.uniform();
    // A direction in the cone from a point of the unit disk, without sin and cos: only
    // correctly rounded operations, so that every platform makes the same fountain.
    double a = 0.0;
    double b = 0.0;
    do {
      a = 2.0 * random.uniform() - 1.0;
      b = 2.0 * random.uniform() - 1.0;
    } while (a * a + b * b > 1.0);
    const double scale = speed / std::sqrt(1.0 + cone_spread * cone_spread * (a * a + b * b));
    const MVector v0(scale * cone_spread * a, scale, scale * cone_spread * b);
    const double life = life_per_rise * v0.y / gravity;
    const double age = life * random.uniform();
    position[i] = MVector(v0.x * age, v0.y * age - 0.5 * gravity * age * age, v0.z * age);
    velocity[i] = MVector(v0.x, v0.y - gravity * age, v0.z);
    colour[i] = colour_at_height(position[i].y);
    id[i] = i;
    const double fade = age / life;
    opacity[i] = 1.0 - fade * fade;
  }
  s.set_vectors(node, "position", std::move(position));
  s.set_vectors(node, "velocity", std::move(velocity));
  s.set_vectors(node, "rgbPP", std::move(colour));
  s.set_doubles(node, "particleId", std::move(id));
  s.set_doubles(node, "opacityPP", std::move(opacity));
}

scene make_fountain_scene(unsigned int count, std::uint64_t seed) {
  scene s;
  const MObject transform = s.add_node(s.world(), "nParticle1", MFn::kTransform);
  const MObject shape = s.add_node(transform, "nParticleShape1", MFn::kNParticle);
  generate_fountain(s, shape, count, seed);
  s.set_number(shape, "opacity", 1.0);
  s.set_number(shape, "colorRed", 0.4);
  s.set_number(shape, "colorGreen", 0.6);
  s.set_number(shape, "colorBlue", 1.0);
  return s;
}

}  // namespace zykhost
