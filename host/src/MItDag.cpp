#include "objects.h"
#include "registry.h"

#include <maya/MItDag.h>

#include <deque>

namespace {

using zykhost::detail::access;
using zykhost::detail::node;

void add_depth_first(const std::shared_ptr<const node>& n, std::vector<MObject>& out) {
  out.push_back(access::make(n));
  for (const auto& child : n->children) add_depth_first(child, out);
}

void add_breadth_first(const std::shared_ptr<const node>& root, std::vector<MObject>& out) {
  std::deque<std::shared_ptr<const node>> queue{root};
  while (!queue.empty()) {
    std::shared_ptr<const node> n = queue.front();
    queue.pop_front();
    out.push_back(access::make(n));
    queue.insert(queue.end(), n->children.begin(), n->children.end());
  }
}

}  // namespace

// The walk is taken when the iterator is made: later scene changes do not show in it.
MItDag::MItDag(TraversalType type, MFn::Type filter, MStatus* ReturnStatus) : index_(0) {
  if (type != kDepthFirst && type != kBreadthFirst) {
    zykhost::detail::set_status(ReturnStatus, MStatus::kInvalidParameter);
    return;
  }
  std::vector<MObject> all;
  if (type == kDepthFirst) {
    add_depth_first(zykhost::detail::current_world(), all);
  } else {
    add_breadth_first(zykhost::detail::current_world(), all);
  }
  for (const MObject& item : all) {
    if (filter == MFn::kInvalid || item.hasFn(filter)) items_.push_back(item);
  }
  zykhost::detail::set_status(ReturnStatus, MStatus::kSuccess);
}

MItDag::~MItDag() = default;

bool MItDag::isDone(MStatus* ReturnStatus) const {
  zykhost::detail::set_status(ReturnStatus, MStatus::kSuccess);
  return index_ >= items_.size();
}

MStatus MItDag::next() {
  if (index_ >= items_.size()) return MStatus::kFailure;
  ++index_;
  return MStatus::kSuccess;
}

MObject MItDag::currentItem(MStatus* ReturnStatus) {
  if (index_ >= items_.size()) {
    zykhost::detail::set_status(ReturnStatus, MStatus::kFailure);
    return MObject();
  }
  zykhost::detail::set_status(ReturnStatus, MStatus::kSuccess);
  return items_[index_];
}

MString MItDag::fullPathName(MStatus* ReturnStatus) const {
  if (index_ >= items_.size()) {
    zykhost::detail::set_status(ReturnStatus, MStatus::kFailure);
    return MString();
  }
  zykhost::detail::set_status(ReturnStatus, MStatus::kSuccess);
  return MString(zykhost::detail::as_node(items_[index_])->path.c_str());
}
