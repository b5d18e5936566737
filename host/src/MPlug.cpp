/*
 * Reads one attribute through a shared pointer to it. getValue serves the array kinds by wrapping
 * their values in a new data object, asDouble serves the number kind, and each answers
 * kInvalidParameter for the other's kind or a null plug.
 */
#include "objects.h"

#include <maya/MPlug.h>

#include <memory>
#include <new>

using zykhost::detail::access;
using zykhost::detail::attribute;
using zykhost::detail::set_status;

MDGContext MDGContext::fsNormal;

MPlug::MPlug() = default;
MPlug::MPlug(const MPlug& other) = default;
MPlug::~MPlug() = default;
MPlug& MPlug::operator=(const MPlug& other) = default;

// The data object is a copy: it shares the attribute's values, which are never changed in
// place, so setting the attribute later does not change it.
MStatus MPlug::getValue(MObject& val, MDGContext&) const {
  const attribute* a = attribute_.get();
  // After this line the kind is vectors or doubles, which is what lets the else branch below take
  // doubles for granted.
  if (!a || a->what == attribute::kind::number) return MStatus::kInvalidParameter;
  try {
    if (a->what == attribute::kind::vectors) {
      val = access::make(std::make_shared<zykhost::detail::vector_data>(a->vectors));
    } else {
      val = access::make(std::make_shared<zykhost::detail::double_data>(a->doubles));
    }
  } catch (const std::bad_alloc&) {
    return MStatus::kInsufficientMemory;
  }
  return MStatus::kSuccess;
}

double MPlug::asDouble(MDGContext&, MStatus* ReturnStatus) const {
  const attribute* a = attribute_.get();
  if (!a || a->what != attribute::kind::number) {
    set_status(ReturnStatus, MStatus::kInvalidParameter);
    // 0.0 can also be a real value, so only the status shows the failure.
    return 0.0;
  }
  set_status(ReturnStatus, MStatus::kSuccess);
  return a->number;
}

bool MPlug::isNull(MStatus* ReturnStatus) const {
  // Success even for a null plug, because the question itself was answered.
  set_status(ReturnStatus, MStatus::kSuccess);
  return !attribute_;
}
