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
#include <new>
#include <string>

namespace {

// The arrays as the out-of-memory line names them.
const char* const positions_name = "positions";
const char* const velocities_name = "velocities";
const char* const ids_name = "particle ids";
const char* const opacities_name = "opacities";
const char* const colours_name = "colours";

bool fail_out_of_memory(const char* array, unsigned int count) {
  MGlobal::displayError(MString("Ran out of memory for the ") + array + " of " +
                        std::to_string(count).c_str() + " particles.");
  return false;
}

// The host leaves an array short when it cannot allocate it, so every sizing is checked
// before the array is filled or trusted.
template <typename Array>
bool resized(Array& array, unsigned int length) {
  array.setLength(length);
  return array.length() == length;
}

template <typename Data, typename Array>
bool copied(const Data& data, Array& array) {
  data.copyTo(array);
  return array.length() == data.length();
}

// One fill of the particle-system function set; false when the host ran out of memory.
template <typename Fill>
bool filled(Fill fill) {
  try {
    fill();
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

double read_double(const MFnDependencyNode& node, const char* attribute) {
  return node.findPlug(attribute).asDouble(MDGContext::fsNormal);
}

// The object's opacity, and its colour (red, green, blue), for each of fill particles.
bool fill_object_opacity(const MFnDependencyNode& node, unsigned int fill,
                         MDoubleArray& opacities) {
  const double opacity = read_double(node, "opacity");
  if (!resized(opacities, fill)) return fail_out_of_memory(opacities_name, fill);
  for (unsigned int i = 0; i < fill; ++i) opacities[i] = opacity;
  return true;
}

bool fill_object_colour(const MFnDependencyNode& node, unsigned int fill, MVectorArray& colours) {
  const double red = read_double(node, "colorRed");
  const double green = read_double(node, "colorGreen");
  const double blue = read_double(node, "colorBlue");
  if (!resized(colours, fill)) return fail_out_of_memory(colours_name, fill);
  for (unsigned int i = 0; i < fill; ++i) colours[i] = MVector(red, green, blue);
  return true;
}

// A particle object: everything through the particle-system function set. An object
// without per-particle opacity or colour gets the object's own for every particle.
bool gather_from_particle_system(MObject& located, particle_arrays& arrays) {
  MFnParticleSystem particles(located);
  const unsigned int count = particles.count();
  if (!filled([&] { particles.position(arrays.positions); })) {
    return fail_out_of_memory(positions_name, count);
  }
  if (!filled([&] { particles.velocity(arrays.velocities); })) {
    return fail_out_of_memory(velocities_name, count);
  }
  if (!filled([&] { particles.particleIds(arrays.ids); })) {
    return fail_out_of_memory(ids_name, count);
  }
  if (!filled([&] { particles.opacity(arrays.opacities); })) {
    return fail_out_of_memory(opacities_name, count);
  }
  if (!filled([&] { particles.rgb(arrays.colours); })) {
    return fail_out_of_memory(colours_name, count);
  }

  const MFnDependencyNode node(located);
  const unsigned int fill = arrays.positions.length();
  if (arrays.opacities.length() == 0 && !fill_object_opacity(node, fill, arrays.opacities)) {
    return false;
  }
  if (arrays.colours.length() == 0 && !fill_object_colour(node, fill, arrays.colours)) {
    return false;
  }
  return true;
}

// The attribute's data object; left null when the attribute is missing or
// cannot be read, so it then fails every type test.
MObject read_data(const MFnDependencyNode& node, const char* attribute) {
  MObject data;
  const MPlug plug = node.findPlug(attribute);
  plug.getValue(data, MDGContext::fsNormal);
  return data;
}

bool fail_attribute(const char* attribute) {
  MGlobal::displayError(MString("Could not get \"") + attribute + "\" from NParticle object.");
  return false;
}

bool read_vectors(const MFnDependencyNode& node, const char* attribute, const char* array,
                  MVectorArray& out) {
  MObject data = read_data(node, attribute);
  if (data.apiType() != MFn::kVectorArrayData) return fail_attribute(attribute);
  const MFnVectorArrayData values(data);
  if (!copied(values, out)) return fail_out_of_memory(array, values.length());
  return true;
}

// The ids as 32-bit integers. The data object is released on return, before
// the fallbacks below read theirs.
bool read_ids(const MFnDependencyNode& node, MIntArray& ids) {
  MObject data = read_data(node, "particleId");
  if (data.apiType() != MFn::kDoubleArrayData) return fail_attribute("particleId");
  const MFnDoubleArrayData values(data);
  const unsigned int fill = values.length();
  if (!resized(ids, fill)) return fail_out_of_memory(ids_name, fill);
  for (unsigned int i = 0; i < fill; ++i) ids[i] = particle_id_from_double(values[i]);
  return true;
}

// opacityPP when it holds values, otherwise the object's opacity for every particle.
bool read_opacities(const MFnDependencyNode& node, unsigned int fill, MDoubleArray& opacities) {
  MObject data = read_data(node, "opacityPP");
  if (data.apiType() == MFn::kDoubleArrayData) {
    const MFnDoubleArrayData values(data);
    if (values.length() != 0) {
      return copied(values, opacities) || fail_out_of_memory(opacities_name, values.length());
    }
  }
  return fill_object_opacity(node, fill, opacities);
}

// rgbPP when it holds values, otherwise the object's colour for every particle.
bool read_colours(const MFnDependencyNode& node, unsigned int fill, MVectorArray& colours) {
  MObject data = read_data(node, "rgbPP");
  if (data.apiType() == MFn::kVectorArrayData) {
    const MFnVectorArrayData values(data);
    if (values.length() != 0) {
      return copied(values, colours) || fail_out_of_memory(colours_name, values.length());
    }
  }
  return fill_object_colour(node, fill, colours);
}

// An nParticle object: attribute by attribute, with the per-object fallbacks.
bool gather_from_attributes(MObject& located, particle_arrays& arrays) {
  MFnDependencyNode node(located);
  if (!read_vectors(node, "position", positions_name, arrays.positions)) return false;
  if (!read_vectors(node, "velocity", velocities_name, arrays.velocities)) return false;
  if (!read_ids(node, arrays.ids)) return false;

  // The per-object fallbacks follow the id count.
  const unsigned int fill = arrays.ids.length();
  return read_opacities(node, fill, arrays.opacities) && read_colours(node, fill, arrays.colours);
}

bool lengths_agree(const particle_arrays& arrays) {
  const unsigned int count = arrays.positions.length();
  return arrays.colours.length() == count && arrays.velocities.length() == count &&
         arrays.opacities.length() == count && arrays.ids.length() == count;
}

}  // namespace

int particle_id_from_double(double value) {
  // The whole number's low 32 bits, as a signed value: the id written keeps the low 16
  // bits of the whole number even outside the 32-bit range.
  if (!std::isfinite(value)) return 0;
  constexpr double two_to_32 = 4294967296.0;
  double low = std::fmod(std::trunc(value), two_to_32);  // exact
  if (low < 0) low += two_to_32;
  if (low >= two_to_32 / 2) low -= two_to_32;
  return static_cast<int>(low);
}

bool gather_particles(MObject& located, particle_arrays& arrays) {
  const bool gathered = located.apiType() == MFn::kParticle
                            ? gather_from_particle_system(located, arrays)
                            : gather_from_attributes(located, arrays);
  if (!gathered) return false;
  if (!lengths_agree(arrays)) {
    MGlobal::displayError(
        "One or more required particle channels had differing length than the total number of "
        "particles.");
    return false;
  }
  return true;
}
