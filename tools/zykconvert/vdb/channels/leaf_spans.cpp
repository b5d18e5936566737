#include "leaf_spans.hpp"

#include <algorithm>

namespace zykconvert {
namespace vdb {

leaf_spans::leaf_spans(const openvdb::points::PointDataTree& tree) {
  std::uint64_t first = 0;
  for (auto leaf = tree.cbeginLeaf(); leaf; ++leaf) {
    const std::uint64_t count = leaf->pointCount();
    spans.push_back({&*leaf, first, count});
    first += count;
  }
}

std::size_t leaf_spans::leaf_of(std::uint64_t record) const {
  // The last leaf that starts at or before the record; empty leaves before it are skipped.
  const auto after = std::upper_bound(spans.begin(), spans.end(), record,
                                      [](std::uint64_t r, const span& s) { return r < s.first; });
  return static_cast<std::size_t>(after - spans.begin()) - 1;
}

}  // namespace vdb
}  // namespace zykconvert
