#ifndef ZYK_PLUGIN_EXPORT_STEPS_HPP
#define ZYK_PLUGIN_EXPORT_STEPS_HPP

// The steps of one export, in the order doIt runs them. The first three show
// their own error line and return false on failure; the writer throws.

#include <maya/MArgList.h>
#include <maya/MObject.h>
#include <maya/MString.h>

#include "particle_arrays.hpp"

/// What the command is asked to do: the output file and the object's name.
struct export_arguments {
  MString output_path;
  MString object_name;
};

/// Takes the output path and the object name from the first two arguments
/// (further ones are ignored). False, with the usage line shown, when there
/// are fewer than two.
bool read_arguments(const MArgList& args, export_arguments& arguments);

/// Finds the last node, depth first, whose full path holds name after its
/// start. False (with the not-found line shown) when that node is not a
/// Particle or nParticle shape.
bool find_particle_object(const MString& name, MObject& located);

/// Fills the arrays from a particle (through the particle-system function set)
/// or an nParticle (attribute by attribute), both with the object's opacity and
/// colour where the particles have none, then checks their lengths. False, with
/// one error line shown, on failure (an array the host could not allocate is
/// named).
bool gather_particles(MObject& located, particle_arrays& arrays);

/// Writes the particles to a ZYK file at output_path with the channels
/// Position, Color, Velocity, Density (the opacity) and ID. Throws the writer's
/// errors.
void write_particles(const MString& output_path, const particle_arrays& arrays);

/// A particle id value as a 32-bit signed integer: truncated toward zero; outside the
/// range, the whole number's low 32 bits (so its low 16 bits reach the file); 0 for NaN
/// and the infinities.
int particle_id_from_double(double value);

#endif
