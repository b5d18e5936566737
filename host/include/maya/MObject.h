#ifndef MAYA_MOBJECT_H
#define MAYA_MOBJECT_H

#include <maya/MFn.h>
#include <maya/MTypes.h>

#include <memory>

namespace zykhost {
namespace detail {
struct object;
}  // namespace detail
}  // namespace zykhost

/// A handle to something the host owns: a scene node, a data object or a plug-in.
class MObject {
 public:
  /// The null object.
  MObject();
  MObject(const MObject& other);
  /// Takes other's object, leaving other null.
  MObject(MObject&& other) noexcept;
  ~MObject();
  MObject& operator=(const MObject& other);
  MObject& operator=(MObject&& other) noexcept;

  bool isNull() const;
  /// The object's API type; kInvalid for the null object.
  MFn::Type apiType() const;
  /// True when function sets of that type work on the object.
  bool hasFn(MFn::Type type) const;

  static MObject kNullObj;

 private:
  friend struct zykhost::detail::access;
  explicit MObject(std::shared_ptr<const zykhost::detail::object> object);
  std::shared_ptr<const zykhost::detail::object> object_;
};

#endif
