/*
 * Reads the values of a double array data object. values_ is a plain pointer into that object's
 * storage, and data_ holds the object so that the storage stays alive. A failed constructor leaves
 * data_ null, which length and copyTo test to report the failure.
 */
#include "objects.h"
#include "registry.h"

#include <maya/MFnDoubleArrayData.h>

#include <new>
#include <vector>

using zykhost::detail::access;
using zykhost::detail::set_status;

namespace {

// Gives values_ a valid target after a failed construction, so length can return 0 without a null
// check.
const std::vector<double> empty_doubles;

}  // namespace

MFnDoubleArrayData::MFnDoubleArrayData(MObject& object, MStatus* ReturnStatus)
    : values_(&empty_doubles) {
  const zykhost::detail::object* o = access::get(object);
  if (!o || o->what != zykhost::detail::object::kind::double_data) {
    set_status(ReturnStatus, MStatus::kInvalidParameter);
    return;
  }
  data_ = object;
  values_ = static_cast<const zykhost::detail::double_data*>(o)->values.get();
  set_status(ReturnStatus, MStatus::kSuccess);
}

MFnDoubleArrayData::~MFnDoubleArrayData() = default;

unsigned int MFnDoubleArrayData::length(MStatus* ReturnStatus) const {
  set_status(ReturnStatus, data_.isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess);
  return static_cast<unsigned int>(values_->size());
}

// The one copy of the values on the way to the caller, reusing dest's storage where it is
// large enough.
MStatus MFnDoubleArrayData::copyTo(MDoubleArray& dest) const {
  if (data_.isNull()) return MStatus::kInvalidParameter;
  try {
    // Can throw std::bad_alloc itself, so it belongs inside the try and ahead of the assignment,
    // while dest is still unchanged.
    zykhost::detail::before_array_allocation(values_->size(), access::values(dest).capacity());
    access::values(dest) = *values_;
  } catch (const std::bad_alloc&) {
    return MStatus::kInsufficientMemory;
  }
  return MStatus::kSuccess;
}
