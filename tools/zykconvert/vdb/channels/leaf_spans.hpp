// zykconvert: the leaves of a points grid in the order their records come, each with the
// number of its first record, so that any run of records maps to the leaves that hold it.
// Includes OpenVDB: only the VDB reader's files include this header.
#ifndef ZYKCONVERT_VDB_LEAF_SPANS_HPP
#define ZYKCONVERT_VDB_LEAF_SPANS_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

#include "leaf_channel.hpp"

namespace zykconvert {
namespace vdb {

class leaf_spans {
 public:
  /// One leaf and where its records start among all the grid's records.
  struct span {
    const leaf_node* leaf;
    std::uint64_t first;  ///< the number of the leaf's first record
    std::uint64_t count;  ///< its points
  };

  leaf_spans() = default;
  /// Every leaf of `tree`, in the tree's order.
  explicit leaf_spans(const openvdb::points::PointDataTree& tree);

  const std::vector<span>& all() const { return spans; }
  /// The records of every leaf.
  std::uint64_t total() const {
    return spans.empty() ? 0 : spans.back().first + spans.back().count;
  }
  /// The index of the leaf that holds record `record` (< total()).
  std::size_t leaf_of(std::uint64_t record) const;

 private:
  std::vector<span> spans;
};

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_LEAF_SPANS_HPP
