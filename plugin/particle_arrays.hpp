#ifndef ZYK_PLUGIN_PARTICLE_ARRAYS_HPP
#define ZYK_PLUGIN_PARTICLE_ARRAYS_HPP

#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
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

#endif
