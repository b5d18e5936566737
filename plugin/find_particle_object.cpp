#include "export_steps.hpp"

#include <maya/MFn.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>

namespace {

bool is_particle_shape(const MObject& object) {
  const MFn::Type type = object.apiType();
  return type == MFn::kParticle || type == MFn::kNParticle;
}

}  // namespace

bool find_particle_object(const MString& name, MObject& located) {
  // Every node is visited: the last match wins. A match at position 0 (the
  // name given as a full path from the root) does not count.
  located = MObject();
  for (MItDag dag(MItDag::kDepthFirst, MFn::kInvalid); !dag.isDone(); dag.next()) {
    if (dag.fullPathName().indexW(name) > 0) located = dag.currentItem();
  }

  if (!is_particle_shape(located)) {
    MGlobal::displayError("The object \"" + name +
                          "\" was either not found, or was not a Particle or NParticle object.");
    return false;
  }
  return true;
}
