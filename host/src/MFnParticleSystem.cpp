/*
 * Answers per-particle queries by looking up fixed attribute names on a node. The queries go
 * through find, and the array ones then copy the values into the caller's array. They return no
 * status, so a missing attribute shows only as an empty array or a count of 0. Each attribute is
 * read on its own, and nothing here makes the arrays equal in length.
 */
#include "objects.h"
#include "registry.h"

#include <maya/MFnParticleSystem.h>

#include <cmath>
#include <vector>

namespace {

using zykhost::detail::access;
using zykhost::detail::attribute;
using zykhost::detail::node;

/// The attribute of node n with that name and kind, or null.
const attribute* find(const MObject& o, const char* name, attribute::kind kind) {
  const node* n = zykhost::detail::as_node(o);
  if (!n) return nullptr;
  auto it = n->attributes.find(name);
  // The kind must match because callers follow a->vectors or a->doubles without a check, and each
  // is set only for its own kind. A number attribute called "position" therefore counts as
  // missing.
  return it != n->attributes.end() && it->second->what == kind ? it->second.get() : nullptr;
}

/// Copies the values into out, reusing its storage; no values empty it. Throws
/// std::bad_alloc when the storage cannot be allocated.
template <typename T>
void copy_values(const std::vector<T>* values, std::vector<T>& out) {
  if (values) {
    zykhost::detail::before_array_allocation(values->size(), out.capacity());
    out = *values;
  } else {
    out = std::vector<T>();
  }
}

void read_vectors(const MObject& o, const char* name, MVectorArray& out) {
  const attribute* a = find(o, name, attribute::kind::vectors);
  copy_values(a ? a->vectors.get() : nullptr, access::values(out));
}

/// Truncates toward zero; outside the int range the whole number's low 32 bits, as a
/// signed value. NaN and the infinities give 0.
int truncate_to_int(double value) {
  // fmod of an infinity is NaN, and converting NaN to int is undefined.
  if (!std::isfinite(value)) return 0;
  constexpr double two_to_32 = 4294967296.0;
  double low = std::fmod(std::trunc(value), two_to_32);
  if (low < 0) low += two_to_32;
  // For 3000000000.7, low is 3000000000 and becomes -1294967296 here; for -3000000000 the line
  // above has already given 1294967296, which stays.
  if (low >= two_to_32 / 2) low -= two_to_32;
  return static_cast<int>(low);
}

}  // namespace

MFnParticleSystem::MFnParticleSystem(MObject& object, MStatus* ReturnStatus) {
  // The kParticle test also lets nParticle nodes through, by the rule in has_fn.
  if (!zykhost::detail::as_node(object) || !object.hasFn(MFn::kParticle)) {
    zykhost::detail::set_status(ReturnStatus, MStatus::kInvalidParameter);
    return;
  }
  node_ = object;
  zykhost::detail::set_status(ReturnStatus, MStatus::kSuccess);
}

MFnParticleSystem::~MFnParticleSystem() = default;

unsigned int MFnParticleSystem::count() const {
  const attribute* a = find(node_, "position", attribute::kind::vectors);
  return a ? static_cast<unsigned int>(a->vectors->size()) : 0;
}

void MFnParticleSystem::position(MVectorArray& positions) const {
  read_vectors(node_, "position", positions);
}

void MFnParticleSystem::velocity(MVectorArray& velocities) const {
  read_vectors(node_, "velocity", velocities);
}

void MFnParticleSystem::rgb(MVectorArray& colors) const {
  read_vectors(node_, "rgbPP", colors);
}

void MFnParticleSystem::opacity(MDoubleArray& opacities) const {
  const attribute* a = find(node_, "opacityPP", attribute::kind::doubles);
  copy_values(a ? a->doubles.get() : nullptr, access::values(opacities));
}

void MFnParticleSystem::particleIds(MIntArray& ids) const {
  const attribute* a = find(node_, "particleId", attribute::kind::doubles);
  const std::vector<double> empty;
  // Both branches are const lvalues of the same type, so this binds without a copy.
  const std::vector<double>& from = a ? *a->doubles : empty;
  std::vector<int>& to = access::values(ids);
  // The ids are stored as doubles and need converting, so copy_values does not fit; the check
  // still has to precede the resize.
  zykhost::detail::before_array_allocation(from.size(), to.capacity());
  to.resize(from.size());
  for (std::size_t i = 0; i < from.size(); ++i) to[i] = truncate_to_int(from[i]);
}
