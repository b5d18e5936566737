#ifndef MAYA_MFNVECTORARRAYDATA_H
#define MAYA_MFNVECTORARRAYDATA_H

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>
#include <maya/MVectorArray.h>

#include <vector>

/// Reads a vector array data object (API type kVectorArrayData). A function set: not copyable.
class MFnVectorArrayData {
 public:
  /// kInvalidParameter when the object is not vector array data; it then reads as empty.
  MFnVectorArrayData(MObject& object, MStatus* ReturnStatus = NULL);
  ~MFnVectorArrayData();
  MFnVectorArrayData(const MFnVectorArrayData&) = delete;
  MFnVectorArrayData& operator=(const MFnVectorArrayData&) = delete;

  unsigned int length(MStatus* ReturnStatus = NULL) const;
  /// Replaces dest's elements with the data's.
  MStatus copyTo(MVectorArray& dest) const;

 private:
  MObject data_;                        ///< keeps the values alive
  const std::vector<MVector>* values_;  ///< the data object's values, or an empty array
};

#endif
