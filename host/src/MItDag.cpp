#include "objects.h"
#include "registry.h"

#include <maya/MItDag.h>

#include <deque>

namespace {

using zykhost::detail::access;
using zykhost::detail::node;

/// True for the nodes a walk with this filter visits.
bool visits(const node& n, MFn::Type filter) {
  return filter == MFn::kInvalid || zykhost::detail::has_fn(n.api_type, filter);
}

// Parents before children, children in order. An explicit stack rather than recursion, so
// that a deep scene cannot overflow the call stack.
void add_depth_first(const node* root, MFn::Type filter, std::vector<const node*>& out) {
  std::vector<const node*> pending{root};
  while (!pending.empty()) {
    const node* n = pending.back();
    pending.pop_back();
    if (visits(*n, filter)) out.push_back(n);
    for (auto child = n->children.rbegin(); child != n->children.rend(); ++child) {
      pending.push_back(child->get());
    }
  }
}

void add_breadth_first(const node* root, MFn::Type filter, std::vector<const node*>& out) {
  std::deque<const node*> queue{root};
  while (!queue.empty()) {
    const node* n = queue.front();
    queue.pop_front();
    if (visits(*n, filter)) out.push_back(n);
    for (const auto& child : n->children) queue.push_back(child.get());
  }
}

}  // namespace

// The walk is taken when the iterator is made: later scene changes do not show in it. The
// iterator keeps the world, and so every node it lists, alive.
MItDag::MItDag(TraversalType type, MFn::Type filter, MStatus* ReturnStatus) : index_(0) {
  if (type != kDepthFirst && type != kBreadthFirst) {
    zykhost::detail::set_status(ReturnStatus, MStatus::kInvalidParameter);
    return;
  }
  world_ = zykhost::detail::current_world();
  if (type == kDepthFirst) {
    add_depth_first(world_.get(), filter, items_);
  } else {
    add_breadth_first(world_.get(), filter, items_);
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

// The object shares ownership of the whole tree, through the world, rather than of the
// node alone.
MObject MItDag::currentItem(MStatus* ReturnStatus) {
  if (index_ >= items_.size()) {
    zykhost::detail::set_status(ReturnStatus, MStatus::kFailure);
    return MObject();
  }
  zykhost::detail::set_status(ReturnStatus, MStatus::kSuccess);
  return access::make(std::shared_ptr<const zykhost::detail::object>(world_, items_[index_]));
}

MString MItDag::fullPathName(MStatus* ReturnStatus) const {
  if (index_ >= items_.size()) {
    zykhost::detail::set_status(ReturnStatus, MStatus::kFailure);
    return MString();
  }
  zykhost::detail::set_status(ReturnStatus, MStatus::kSuccess);
  return MString(items_[index_]->path.c_str());
}
