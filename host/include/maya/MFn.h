#ifndef MAYA_MFN_H
#define MAYA_MFN_H

#include <maya/MTypes.h>

/// The API types of nodes and data objects (values of host API 201200).
class MFn {
 public:
  enum Type {
    kInvalid = 0,
    kTransform = 110,
    kWorld = 246,
    kMesh = 295,
    kParticle = 310,
    kDoubleArrayData = 572,
    kIntArrayData = 573,
    kVectorArrayData = 593,
    kNParticle = 989,
  };
};

#endif
