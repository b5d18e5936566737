#ifndef MAYA_MITDAG_H
#define MAYA_MITDAG_H

#include <maya/MFn.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypes.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace zykhost {
namespace detail {
struct node;
}  // namespace detail
}  // namespace zykhost

/// Walks the nodes of the current scene's DAG, the world node first.
class MItDag {
 public:
  enum TraversalType { kInvalidType = 0, kDepthFirst = 1, kBreadthFirst = 2 };

  /// Visits the nodes that have the filter's function set (all for kInvalid).
  MItDag(TraversalType type = kDepthFirst, MFn::Type filter = MFn::kInvalid,
         MStatus* ReturnStatus = NULL);
  ~MItDag();
  MItDag(const MItDag&) = delete;
  MItDag& operator=(const MItDag&) = delete;

  bool isDone(MStatus* ReturnStatus = NULL) const;
  MStatus next();
  /// The node visited; the null object once done.
  MObject currentItem(MStatus* ReturnStatus = NULL);
  /// "|" before each name from the root down; the world node's is the empty text.
  MString fullPathName(MStatus* ReturnStatus = NULL) const;

 private:
  std::shared_ptr<const zykhost::detail::node> world_;  ///< keeps the walked tree alive
  std::vector<const zykhost::detail::node*> items_;     ///< the nodes to visit, in order
  std::size_t index_;
};

#endif
