#ifndef MAYA_MDOUBLEARRAY_H
#define MAYA_MDOUBLEARRAY_H

#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <vector>

/// An array of doubles; empty when built.
class MDoubleArray {
 public:
  unsigned int length() const { return static_cast<unsigned int>(values_.size()); }
  /// New elements are 0.
  MStatus setLength(unsigned int length);
  /// Element index; no range check.
  double operator[](unsigned int index) const { return values_[index]; }
  double& operator[](unsigned int index) { return values_[index]; }

 private:
  friend struct zykhost::detail::access;
  std::vector<double> values_;
};

#endif
