/*
 * Binds one staging record to the stream, then refills that same object for each position, so
 * every write picks up the current particle.
 */
#include "export_steps.hpp"

#include <zykio/zyk_ofstream.hpp>

#include "export_record.hpp"

void write_particles(const MString& output_path, const particle_arrays& arrays) {
  zykio::zyk_ofstream stream;
  export_record staging;
  bind_export_record(stream, staging);

  stream.open(output_path.asChar());
  const unsigned int count = arrays.positions.length();
  for (unsigned int i = 0; i < count; ++i) {
    staging = export_record_of(arrays, i);
    stream.write_next_particle();
  }
  stream.close();
}
