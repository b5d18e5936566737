#include "export_steps.hpp"

#include <maya/MVector.h>

#include <zykio/zyk_ofstream.hpp>

#include <cstdint>

namespace {

// One particle as the stream reads it; overwritten in place for every particle.
struct staging_record {
  float position[3] = {};
  float colour[3] = {};
  float velocity[3] = {};
  double density = 0;
  std::uint16_t id = 0;
};

void narrow(const MVector& v, float* out) {
  out[0] = static_cast<float>(v.x);
  out[1] = static_cast<float>(v.y);
  out[2] = static_cast<float>(v.z);
}

}  // namespace

void write_particles(const MString& output_path, const particle_arrays& arrays) {
  using namespace zykio::data_types;
  zykio::zyk_ofstream stream;
  staging_record record;
  // The bind order fixes the channel table and the 34-byte record:
  // Position at 0, Color at 12, Velocity at 18, Density at 24, ID at 32.
  stream.bind("Position", record.position, 3, float32);
  stream.bind("Color", record.colour, 3, float16);
  stream.bind("Velocity", record.velocity, 3, float16);
  stream.bind("Density", &record.density, 1, float64);
  stream.bind("ID", &record.id, 1, uint16);

  stream.open(output_path.asChar());
  const unsigned int count = arrays.positions.length();
  for (unsigned int i = 0; i < count; ++i) {
    narrow(arrays.positions[i], record.position);
    narrow(arrays.colours[i], record.colour);
    narrow(arrays.velocities[i], record.velocity);
    record.density = arrays.opacities[i];
    // The low 16 bits of the id: 70000 becomes 4464, -1 becomes 65535.
    record.id = static_cast<std::uint16_t>(static_cast<std::uint32_t>(arrays.ids[i]));
    stream.write_next_particle();
  }
  stream.close();
}
