#include <zykhost/fountain.h>
#include <zykhost/host_error.h>

#include <maya/MFn.h>
#include <maya/MObject.h>
#include <maya/MVector.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace zykhost {
namespace {

/// splitmix64's output step: a bijective scramble of 64 bits.
std::uint64_t scramble(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

/// splitmix64: a small, fast generator whose output depends only on the seed.
class random_source {
 public:
  explicit random_source(std::uint64_t seed) : state_(seed) {}

  /// A double in [0, 1).
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

 private:
  std::uint64_t next() { return scramble(state_ += 0x9E3779B97F4A7C15ull); }

  std::uint64_t state_;
};

constexpr double gravity = 9.81;  // m/s^2, pulling along -y
// The sideways lean of the steepest direction per unit of rise: a cone of about 7 degrees
// around +y, a tall jet.
constexpr double cone_spread = 0.12;
constexpr double min_speed = 8.0;  // m/s at emission
constexpr double max_speed = 10.0;
constexpr double peak_height = max_speed * max_speed / (2.0 * gravity);
// The slowest particle, 7.94 m/s upward, comes back to the ground after 1.62 s: every
// particle dies in the air.
static_assert(fountain_lifetime < 1.6, "a fountain particle lives longer than its flight");

/// Birth numbers below this magnitude are whole doubles, with room to add the count.
constexpr double max_birth_number = 0x1.0p52;

/// A colour from deep blue near the ground to near white at the top.
MVector colour_at_height(double y) {
  const double t = std::fmin(std::fmax(y / peak_height, 0.0), 1.0);
  return MVector(0.1 + 0.8 * t, 0.3 + 0.65 * t, 0.9 + 0.1 * t);
}

/// The velocity a particle leaves the nozzle with, from its own random stream: upward in the
/// cone, at a speed between min_speed and max_speed.
MVector launch_velocity(std::uint64_t seed, double id) {
  random_source random(
      scramble(scramble(seed) ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(id))));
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
  return MVector(scale * cone_spread * a, scale, scale * cone_spread * b);
}

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

}  // namespace

// Particle number n (its id) is born at (n - count + 0.5) birth periods after frame 1 and
// lives count periods, so at frame 1 the ids 0 to count-1 are alive, aged from count - 0.5
// periods down to half a period. At any time the living particles are count consecutive
// birth numbers, the oldest first; each has flown from the nozzle at the origin under
// gravity since its birth: p = v0 t + g t^2 / 2, v = v0 + g t. It fades as it ages.
void generate_fountain(scene& s, const MObject& node, unsigned int count, std::uint64_t seed,
                       const fountain_time& time) {
  if (!(time.fps > 0.0) || !std::isfinite(time.fps)) {
    throw host_error("the fountain needs a frame rate above 0, not " + number_text(time.fps));
  }
  const double period = fountain_lifetime / count;
  // Birth periods since frame 1, shifted by half a period: its whole part is the birth
  // number of the newest living particle minus count, its fraction how far the next birth is.
  const double periods = (time.frame - 1.0) * count / (time.fps * fountain_lifetime) - 0.5;
  if (!(std::fabs(periods) < max_birth_number)) {
    throw host_error("the fountain (" + std::to_string(count) + " particles, " +
                     number_text(time.fps) + " fps) cannot reach frame " + number_text(time.frame) +
                     ": its particle ids would pass 2^52");
  }
  const double whole = std::floor(periods);
  const double fraction = periods - whole;
  const double oldest_id = whole + 1.0;

  std::vector<MVector> position(count), velocity(count), colour(count);
  std::vector<double> id(count), opacity(count);
  for (unsigned int i = 0; i < count; ++i) {
    id[i] = oldest_id + i;
    const double age = (static_cast<double>(count - 1 - i) + fraction) * period;
    const MVector v0 = launch_velocity(seed, id[i]);
    position[i] = MVector(v0.x * age, v0.y * age - 0.5 * gravity * age * age, v0.z * age);
    velocity[i] = MVector(v0.x, v0.y - gravity * age, v0.z);
    colour[i] = colour_at_height(position[i].y);
    const double fade = age / fountain_lifetime;
    opacity[i] = 1.0 - fade * fade;
  }
  s.set_vectors(node, "position", std::move(position));
  s.set_vectors(node, "velocity", std::move(velocity));
  s.set_vectors(node, "rgbPP", std::move(colour));
  s.set_doubles(node, "particleId", std::move(id));
  s.set_doubles(node, "opacityPP", std::move(opacity));
}

scene make_fountain_scene(unsigned int count, std::uint64_t seed, const fountain_time& time) {
  scene s;
  const MObject transform = s.add_node(s.world(), "nParticle1", MFn::kTransform);
  const MObject shape = s.add_node(transform, "nParticleShape1", MFn::kNParticle);
  generate_fountain(s, shape, count, seed, time);
  s.set_number(shape, "opacity", 1.0);
  s.set_number(shape, "colorRed", 0.4);
  s.set_number(shape, "colorGreen", 0.6);
  s.set_number(shape, "colorBlue", 1.0);
  return s;
}

}  // namespace zykhost
