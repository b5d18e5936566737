#ifndef MAYA_MVECTORARRAY_H
#define MAYA_MVECTORARRAY_H

#include <maya/MStatus.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>

#include <vector>

/// An array of vectors; empty when built.
class MVectorArray {
 public:
  unsigned int length() const { return static_cast<unsigned int>(values_.size()); }
  /// New elements are (0, 0, 0).
  MStatus setLength(unsigned int length);
  /// Element index; no range check.
  const MVector& operator[](unsigned int index) const { return values_[index]; }
  MVector& operator[](unsigned int index) { return values_[index]; }

 private:
  friend struct zykhost::detail::access;
  std::vector<MVector> values_;
};

#endif
