// The three steps of one export, in the order doIt runs them. The first two
// show their own error line and return false on failure; the writer throws.
#pragma once

#include <maya/MArgList.h>
#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MString.h>
#include <maya/MVectorArray.h>

/// The per-particle arrays of one object, all of the particle count's length
/// once gathered.
struct particle_arrays {
  MVectorArray positions;
  MVectorArray velocities;
  MIntArray ids;
  MDoubleArray opacities;
  MVectorArray colours;
};

/// Takes the output path and the object name from the arguments and finds the
/// last node, depth first, whose full path holds the name after its start.
/// False (with the usage or not-found line shown) when there are fewer than two
/// arguments or that node is not a Particle or nParticle shape.
bool find_particles(const MArgList& args, MString& output_path, MObject& located);

/// Fills the arrays from a particle (through the particle-system function set)
/// or an nParticle (attribute by attribute, with per-object fallbacks), then
/// checks their lengths. False, with one error line shown, on failure.
bool gather_particles(MObject& located, particle_arrays& arrays);

/// Writes the particles to a ZYK file at output_path with the channels
/// Position, Color, Velocity, Density (the opacity) and ID. Throws the writer's
/// errors.
void write_particles(const MString& output_path, const particle_arrays& arrays);

/// A particle id value as a 32-bit signed integer: truncated toward zero,
/// saturated outside the range, 0 for NaN.
int particle_id_from_double(double value);
