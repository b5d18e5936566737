#ifndef ZYKHOST_FOUNTAIN_H
#define ZYKHOST_FOUNTAIN_H

#include <zykhost/scene.h>

#include <cstdint>

namespace zykhost {

/// The seed of zykhost's built-in fountain.
constexpr std::uint64_t fountain_seed = 1;

/// Gives node the per-particle attributes of a fountain of count particles: "position",
/// "velocity", "rgbPP" (vectors), "particleId" (0 to count-1) and "opacityPP" (doubles).
/// The same count and seed give the same values.
void generate_fountain(scene& s, const MObject& node, unsigned int count, std::uint64_t seed);

/// A scene with one nParticle object: transform "nParticle1" with shape "nParticleShape1"
/// holding a fountain of count particles and the per-object opacity and colour.
scene make_fountain_scene(unsigned int count, std::uint64_t seed = fountain_seed);

}  // namespace zykhost

#endif
