#include "objects.h"

#include <maya/MFnDoubleArrayData.h>

#include <new>

using zykhost::detail::access;
using zykhost::detail::set_status;

namespace {

const MDoubleArray empty_doubles;

}  // namespace

MFnDoubleArrayData::MFnDoubleArrayData(MObject& object, MStatus* ReturnStatus)
    : values_(&empty_doubles) {
  const zykhost::detail::object* o = access::get(object);
  if (!o || o->what != zykhost::detail::object::kind::double_data) {
    set_status(ReturnStatus, MStatus::kInvalidParameter);
    return;
  }
  data_ = object;
  values_ = &static_cast<const zykhost::detail::double_data*>(o)->values;
  set_status(ReturnStatus, MStatus::kSuccess);
}

MFnDoubleArrayData::~MFnDoubleArrayData() = default;

unsigned int MFnDoubleArrayData::length(MStatus* ReturnStatus) const {
  set_status(ReturnStatus, data_.isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess);
  return values_->length();
}

// One copy of the whole array, reusing dest's storage where it is large enough.
MStatus MFnDoubleArrayData::copyTo(MDoubleArray& dest) const {
  if (data_.isNull()) return MStatus::kInvalidParameter;
  try {
    access::values(dest) = access::values(*values_);
  } catch (const std::bad_alloc&) {
    return MStatus::kInsufficientMemory;
  }
  return MStatus::kSuccess;
}
