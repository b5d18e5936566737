/*
 * Implements a handle that shares ownership of a host object, so copies refer to the same object.
 */
#include "objects.h"

#include <maya/MObject.h>

#include <utility>

MObject MObject::kNullObj;

MObject::MObject() = default;
MObject::MObject(const MObject& other) = default;
MObject::MObject(MObject&& other) noexcept = default;
MObject::~MObject() = default;
MObject& MObject::operator=(const MObject& other) = default;
MObject& MObject::operator=(MObject&& other) noexcept = default;
MObject::MObject(std::shared_ptr<const zykhost::detail::object> object)
    : object_(std::move(object)) {}

bool MObject::isNull() const {
  return !object_;
}

MFn::Type MObject::apiType() const {
  // kInvalid does not prove the handle null, since plug-in records carry that type too; isNull
  // tells them apart.
  return object_ ? static_cast<MFn::Type>(object_->api_type) : MFn::kInvalid;
}

bool MObject::hasFn(MFn::Type type) const {
  return object_ && zykhost::detail::has_fn(object_->api_type, type);
}
