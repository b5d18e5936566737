#ifndef MAYA_MINTARRAY_H
#define MAYA_MINTARRAY_H

#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <vector>

/// An array of 32-bit signed integers; empty when built.
class MIntArray {
 public:
  unsigned int length() const { return static_cast<unsigned int>(values_.size()); }
  /// New elements are 0.
  MStatus setLength(unsigned int length);
  /// Element index; no range check.
  int operator[](unsigned int index) const { return values_[index]; }
  int& operator[](unsigned int index) { return values_[index]; }

 private:
  friend struct zykhost::detail::access;
  std::vector<int> values_;
};

#endif
