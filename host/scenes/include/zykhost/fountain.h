#ifndef ZYKHOST_FOUNTAIN_H
#define ZYKHOST_FOUNTAIN_H

#include <zykhost/scene.h>

#include <cstdint>

namespace zykhost {

/// The seed of zykhost's built-in fountain.
constexpr std::uint64_t fountain_seed = 1;

/// The moment a fountain is built for: a frame at a frame rate (frames a second).
struct fountain_time {
  double frame = 1.0;
  double fps = 24.0;
};

/// How long each fountain particle lives, in seconds.
constexpr double fountain_lifetime = 1.5;

/// Gives node the per-particle attributes of a fountain of count particles as it stands at
/// time: "position", "velocity", "rgbPP" (vectors), "particleId" and "opacityPP" (doubles).
///
/// The fountain always holds count particles, born one after another at a steady rate
/// (count per fountain_lifetime) and each living fountain_lifetime seconds, so one is born
/// whenever one dies. Ids number the particles in birth order: frame 1 holds ids 0 to
/// count-1 (the oldest first), the first particle born after frame 1 is id count, the next
/// count+1; frames before 1 hold earlier particles, whose ids are negative. The arrays list
/// the particles in id order. A particle's path depends only on the seed and its id, so the
/// same id is the same particle at every frame, and the velocity is the derivative of the
/// path. Each frame is computed on its own: frame 10000 costs what frame 1 does. The same
/// count, seed and time give the same values on every platform.
///
/// Throws host_error when time.fps is not a positive finite number, or when the frame lies
/// so far from frame 1 that the ids could not be held exactly in doubles.
void generate_fountain(scene& s, const MObject& node, unsigned int count, std::uint64_t seed,
                       const fountain_time& time = {});

/// A scene with one nParticle object: transform "nParticle1" with shape "nParticleShape1"
/// holding a fountain of count particles and the per-object opacity and colour.
scene make_fountain_scene(unsigned int count, std::uint64_t seed = fountain_seed,
                          const fountain_time& time = {});

}  // namespace zykhost

#endif
