/*
 * Builds a record from entry i of each particle array, and gives a stream the address, component
 * count and data type of each field of one staging record, which must therefore stay in place
 * while the stream uses it.
 */
#include "export_record.hpp"

#include <maya/MVector.h>

namespace {

void narrow(const MVector& v, float* out) {
  out[0] = static_cast<float>(v.x);
  out[1] = static_cast<float>(v.y);
  out[2] = static_cast<float>(v.z);
}

}  // namespace

void bind_export_record(zykio::zyk_ostream& stream, export_record& staging) {
  using namespace zykio::data_types;
  stream.bind("Position", staging.position, 3, float32);
  stream.bind("Color", staging.color, 3, float16);
  stream.bind("Velocity", staging.velocity, 3, float16);
  stream.bind("Density", &staging.density, 1, float64);
  stream.bind("ID", &staging.id, 1, uint16);
}

export_record export_record_of(const particle_arrays& arrays, unsigned int i) {
  export_record record;
  narrow(arrays.positions[i], record.position);
  narrow(arrays.colours[i], record.color);
  narrow(arrays.velocities[i], record.velocity);
  record.density = arrays.opacities[i];
  // Only the low 16 bits of the id are kept: 65535 stays, 65536 becomes 0.
  record.id = static_cast<std::uint16_t>(static_cast<std::uint32_t>(arrays.ids[i]));
  return record;
}
