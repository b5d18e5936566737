/*
 * Reads the values of a vector array data object. Construction checks the object's kind, then
 * keeps the object in data_ and a bare pointer to its values in values_; the pointer is good only
 * because data_ holds the object. When the check fails, data_ stays null and both length and
 * copyTo report kInvalidParameter.
 */
#include "objects.h"
#include "registry.h"

#include <maya/MFnVectorArrayData.h>

#include <new>
#include <vector>

using zykhost::detail::access;
using zykhost::detail::set_status;

namespace {

const std::vector<MVector> empty_vectors;

}  // namespace

MFnVectorArrayData::MFnVectorArrayData(MObject& object, MStatus* ReturnStatus)
    : values_(&empty_vectors) {
  const zykhost::detail::object* o = access::get(object);
  // Must pass before the static_cast below, which does no check of its own.
  if (!o || o->what != zykhost::detail::object::kind::vector_data) {
    set_status(ReturnStatus, MStatus::kInvalidParameter);
    return;
  }
  data_ = object;
  values_ = static_cast<const zykhost::detail::vector_data*>(o)->values.get();
  set_status(ReturnStatus, MStatus::kSuccess);
}

MFnVectorArrayData::~MFnVectorArrayData() = default;

unsigned int MFnVectorArrayData::length(MStatus* ReturnStatus) const {
  set_status(ReturnStatus, data_.isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess);
  return static_cast<unsigned int>(values_->size());
}

// The one copy of the values on the way to the caller, reusing dest's storage where it is
// large enough.
MStatus MFnVectorArrayData::copyTo(MVectorArray& dest) const {
  if (data_.isNull()) return MStatus::kInvalidParameter;
  try {
    // Counts as an allocation only when dest's capacity is too small; if it throws, dest has not
    // been touched.
    zykhost::detail::before_array_allocation(values_->size(), access::values(dest).capacity());
    access::values(dest) = *values_;
  } catch (const std::bad_alloc&) {
    return MStatus::kInsufficientMemory;
  }
  return MStatus::kSuccess;
}
