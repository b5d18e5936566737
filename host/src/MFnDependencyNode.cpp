/*
 * Gives read access to one scene node's name and attributes. The constructor accepts an object
 * only when as_node finds a node in it; otherwise node_ stays null, and name and findPlug answer
 * kInvalidParameter from then on.
 */
#include "objects.h"

#include <maya/MFnDependencyNode.h>

using zykhost::detail::access;
using zykhost::detail::as_node;
using zykhost::detail::set_status;

MFnDependencyNode::MFnDependencyNode(MObject& object, MStatus* ReturnStatus) {
  if (!as_node(object)) {
    set_status(ReturnStatus, MStatus::kInvalidParameter);
    return;
  }
  node_ = object;
  set_status(ReturnStatus, MStatus::kSuccess);
}

MFnDependencyNode::~MFnDependencyNode() = default;

MString MFnDependencyNode::name(MStatus* ReturnStatus) const {
  const zykhost::detail::node* n = as_node(node_);
  set_status(ReturnStatus, n ? MStatus::kSuccess : MStatus::kInvalidParameter);
  return n ? MString(n->name.c_str()) : MString();
}

MPlug MFnDependencyNode::findPlug(const MString& attrName, MStatus* ReturnStatus) const {
  MPlug plug;
  const zykhost::detail::node* n = as_node(node_);
  if (n) {
    auto it = n->attributes.find(attrName.asChar());
    if (it != n->attributes.end()) access::set(plug, it->second);
  }
  // A failed construction and an unknown attribute name end alike here: both leave plug null, so
  // the status does not tell them apart.
  set_status(ReturnStatus, plug.isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess);
  return plug;
}
