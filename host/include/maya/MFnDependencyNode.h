#ifndef MAYA_MFNDEPENDENCYNODE_H
#define MAYA_MFNDEPENDENCYNODE_H

#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypes.h>

/// Reads a scene node's name and attributes. A function set: not copyable.
class MFnDependencyNode {
 public:
  /// kInvalidParameter when the object is not a scene node.
  MFnDependencyNode(MObject& object, MStatus* ReturnStatus = NULL);
  ~MFnDependencyNode();
  MFnDependencyNode(const MFnDependencyNode&) = delete;
  MFnDependencyNode& operator=(const MFnDependencyNode&) = delete;

  MString name(MStatus* ReturnStatus = NULL) const;
  /// The plug of the attribute; a null plug and kInvalidParameter when the node lacks it.
  MPlug findPlug(const MString& attrName, MStatus* ReturnStatus = NULL) const;

 private:
  MObject node_;
};

#endif
