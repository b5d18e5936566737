#ifndef ZYK_PLUGIN_EXPORT_RECORD_HPP
#define ZYK_PLUGIN_EXPORT_RECORD_HPP

// The record the export writes for every particle, in the caller's types, and its five
// channels:
//
//   channel    caller type   stored as   offset   bytes
//   Position   3 x float     float32     0        12
//   Color      3 x float     float16     12        6
//   Velocity   3 x float     float16     18        6
//   Density    1 x double    float64     24        8
//   ID         1 x uint16    uint16      32        2      record: 34 bytes

#include <zykio/zyk_ostream.hpp>

#include <cstddef>
#include <cstdint>

#include "particle_arrays.hpp"

/// One particle as the stream reads it; overwritten in place for every particle.
struct export_record {
  float position[3] = {};
  float color[3] = {};
  float velocity[3] = {};
  double density = 0;
  std::uint16_t id = 0;
};

/// The size of one packed record of the five channels.
inline constexpr std::size_t export_record_size = 34;

/// Binds the five channels to the fields of staging. The bind order fixes the channel
/// table and the record's layout above.
void bind_export_record(zykio::zyk_ostream& stream, export_record& staging);

/// Particle i of the gathered arrays as the file keeps it: vectors narrowed to float,
/// the opacity as Density, the low 16 bits of the id (70000 becomes 4464, -1 becomes 65535).
export_record export_record_of(const particle_arrays& arrays, unsigned int i);

#endif
