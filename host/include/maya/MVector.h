/*
 * Plain value type for a vector, with public fields and no invariant between them.
 */
#ifndef MAYA_MVECTOR_H
#define MAYA_MVECTOR_H

#include <maya/MTypes.h>

/// Three doubles.
class MVector {
 public:
  /// (0, 0, 0).
  MVector() : x(0.0), y(0.0), z(0.0) {}
  // Leaving out zz gives a vector in the xy plane.
  MVector(double xx, double yy, double zz = 0.0) : x(xx), y(yy), z(zz) {}

  double x, y, z;
};

#endif
