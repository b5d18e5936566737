#ifndef MAYA_MFNPARTICLESYSTEM_H
#define MAYA_MFNPARTICLESYSTEM_H

#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>
#include <maya/MVectorArray.h>

/// Reads the per-particle arrays of a particle node. A function set: not copyable.
///
/// The arrays come from the node's attributes: position, velocity and rgb from the vector
/// array attributes "position", "velocity" and "rgbPP"; opacity from the double array
/// "opacityPP"; particleIds from the double array "particleId", truncated toward zero
/// (outside the int range, the whole number's low 32 bits; NaN and infinities 0). A
/// missing attribute, or one of another data type, gives an empty array. A fill that
/// cannot allocate the array throws std::bad_alloc.
class MFnParticleSystem {
 public:
  /// kInvalidParameter when the object is not a particle (or nParticle) node.
  MFnParticleSystem(MObject& object, MStatus* ReturnStatus = NULL);
  ~MFnParticleSystem();
  MFnParticleSystem(const MFnParticleSystem&) = delete;
  MFnParticleSystem& operator=(const MFnParticleSystem&) = delete;

  /// The length of "position".
  unsigned int count() const;
  void position(MVectorArray& positions) const;
  void velocity(MVectorArray& velocities) const;
  void particleIds(MIntArray& ids) const;
  void opacity(MDoubleArray& opacities) const;
  void rgb(MVectorArray& colors) const;

 private:
  MObject node_;
};

#endif
