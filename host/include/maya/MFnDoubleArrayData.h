#ifndef MAYA_MFNDOUBLEARRAYDATA_H
#define MAYA_MFNDOUBLEARRAYDATA_H

#include <maya/MDoubleArray.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <vector>

/// Reads a double array data object (API type kDoubleArrayData). A function set: not copyable.
class MFnDoubleArrayData {
 public:
  /// kInvalidParameter when the object is not double array data; it then reads as empty.
  MFnDoubleArrayData(MObject& object, MStatus* ReturnStatus = NULL);
  ~MFnDoubleArrayData();
  MFnDoubleArrayData(const MFnDoubleArrayData&) = delete;
  MFnDoubleArrayData& operator=(const MFnDoubleArrayData&) = delete;

  unsigned int length(MStatus* ReturnStatus = NULL) const;
  /// Replaces dest's elements with the data's.
  MStatus copyTo(MDoubleArray& dest) const;
  /// Element index; no range check.
  double operator[](unsigned int index) const { return (*values_)[index]; }

 private:
  MObject data_;                       ///< keeps the values alive
  const std::vector<double>* values_;  ///< the data object's values, or an empty array
};

#endif
