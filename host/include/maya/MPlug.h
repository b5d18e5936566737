#ifndef MAYA_MPLUG_H
#define MAYA_MPLUG_H

#include <maya/MDGContext.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <memory>

namespace zykhost {
namespace detail {
struct attribute;
}  // namespace detail
}  // namespace zykhost

/// One attribute of one node; null when the node lacks the attribute.
class MPlug {
 public:
  /// The null plug.
  MPlug();
  MPlug(const MPlug& other);
  ~MPlug();
  MPlug& operator=(const MPlug& other);

  /// Sets val to a copy of the attribute's data (vector or double array data). On a null
  /// plug or a plain number attribute, returns a failure and leaves val untouched.
  MStatus getValue(MObject& val, MDGContext& ctx = MDGContext::fsNormal) const;
  /// The value of a number attribute; 0 for a null plug or an attribute holding data.
  double asDouble(MDGContext& ctx = MDGContext::fsNormal, MStatus* ReturnStatus = NULL) const;
  bool isNull(MStatus* ReturnStatus = NULL) const;

 private:
  friend struct zykhost::detail::access;
  std::shared_ptr<const zykhost::detail::attribute> attribute_;
};

#endif
