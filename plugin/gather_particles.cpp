#include "export_steps.hpp"

#include <maya/MDGContext.h>
#include <maya/MFn.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnParticleSystem.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MVector.h>

#include <cmath>

namespace {

// A particle object: everything through the particle-system function set.
void gather_from_particle_system(MObject& located, particle_arrays& arrays) {
  MFnParticleSystem particles(located);
  particles.position(arrays.positions);
  particles.velocity(arrays.velocities);
  particles.particleIds(arrays.ids);
  particles.opacity(arrays.opacities);
  particles.rgb(arrays.colours);
}

// The attribute's data object; left null when the attribute is missing or
// cannot be read, so it then fails every type test.
MObject read_data(const MFnDependencyNode& node, const char* attribute) {
  MObject data;
  const MPlug plug = node.findPlug(attribute);
  plug.getValue(data, MDGContext::fsNormal);
  return data;
}

double read_double(const MFnDependencyNode& node, const char* attribute) {
  return node.findPlug(attribute).asDouble(MDGContext::fsNormal);
}

bool fail_attribute(const char* attribute) {
  MGlobal::displayError(MString("Could not get \"") + attribute + "\" from NParticle object.");
  return false;
}

bool read_vectors(const MFnDependencyNode& node, const char* attribute, MVectorArray& out) {
  MObject data = read_data(node, attribute);
  if (data.apiType() != MFn::kVectorArrayData) return false;
  MFnVectorArrayData(data).copyTo(out);
  return true;
}

// The ids as 32-bit integers. The data object is released on return, before
// the fallbacks below read theirs.
bool read_ids(const MFnDependencyNode& node, MIntArray& ids) {
  MObject data = read_data(node, "particleId");
  if (data.apiType() != MFn::kDoubleArrayData) return false;
  MFnDoubleArrayData values(data);
  const unsigned int fill = values.length();
  ids.setLength(fill);
  for (unsigned int i = 0; i < fill; ++i) ids[i] = particle_id_from_double(values[i]);
  return true;
}

// opacityPP when it holds values, otherwise the object's opacity for every particle.
void read_opacities(const MFnDependencyNode& node, unsigned int fill, MDoubleArray& opacities) {
  MObject data = read_data(node, "opacityPP");
  if (data.apiType() == MFn::kDoubleArrayData) {
    MFnDoubleArrayData values(data);
    if (values.length() != 0) {
      values.copyTo(opacities);
      return;
    }
  }
  const double opacity = read_double(node, "opacity");
  opacities.setLength(fill);
  for (unsigned int i = 0; i < fill; ++i) opacities[i] = opacity;
}

// rgbPP when it holds values, otherwise the object's colour for every particle.
void read_colours(const MFnDependencyNode& node, unsigned int fill, MVectorArray& colours) {
  MObject data = read_data(node, "rgbPP");
  if (data.apiType() == MFn::kVectorArrayData) {
    MFnVectorArrayData values(data);
    if (values.length() != 0) {
      values.copyTo(colours);
      return;
    }
  }
  const double red = read_double(node, "colorRed");
  const double green = read_double(node, "colorGreen");
  const double blue = read_double(node, "colorBlue");
  colours.setLength(fill);
  for (unsigned int i = 0; i < fill; ++i) colours[i] = MVector(red, green, blue);
}

// An nParticle object: attribute by attribute, with the per-object fallbacks.
bool gather_from_attributes(MObject& located, particle_arrays& arrays) {
  MFnDependencyNode node(located);
  if (!read_vectors(node, "position", arrays.positions)) return fail_attribute("position");
  if (!read_vectors(node, "velocity", arrays.velocities)) return fail_attribute("velocity");

  if (!read_ids(node, arrays.ids)) return fail_attribute("particleId");

  // The per-object fallbacks follow the id count.
  const unsigned int fill = arrays.ids.length();
  read_opacities(node, fill, arrays.opacities);
  read_colours(node, fill, arrays.colours);
  return true;
}

bool lengths_agree(const particle_arrays& arrays) {
  const unsigned int count = arrays.positions.length();
  return arrays.colours.length() == count && arrays.velocities.length() == count &&
         arrays.opacities.length() == count && arrays.ids.length() == count;
}

}  // namespace

int particle_id_from_double(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(value);
}

bool gather_particles(MObject& located, particle_arrays& arrays) {
  if (located.apiType() == MFn::kParticle) {
    gather_from_particle_system(located, arrays);
  } else if (!gather_from_attributes(located, arrays)) {
    return false;
  }
  if (!lengths_agree(arrays)) {
    MGlobal::displayError(
        "One or more required particle channels had differing length than the total number of "
        "particles.");
    return false;
  }
  return true;
}
