// zykconvert: a points grid built as OpenVDB's createPointDataGrid and appendAttribute build
// it, to the same bytes, without holding OpenVDB's attribute registry lock for the whole
// build. Those two take the lock (one spin lock for the whole process) before their loop
// over the leaves and keep it to the end, so that frames built side by side wait on each
// other, spinning: at 8 frames at once, most of their time. Here each leaf takes it only
// for the moment it looks up its array types.
// Includes OpenVDB: only the VDB writer's files include this header.
#ifndef ZYKCONVERT_VDB_POINTS_GRID_BUILD_HPP
#define ZYKCONVERT_VDB_POINTS_GRID_BUILD_HPP

#include <openvdb/points/AttributeArray.h>
#include <openvdb/points/PointAttribute.h>
#include <openvdb/points/PointDataGrid.h>
#include <openvdb/tools/PointIndexGrid.h>
#include <openvdb/tree/LeafManager.h>

#include <string>

namespace zykconvert {
namespace vdb {

/// The points grid of `index_grid`'s topology with one attribute, "P", of `positions` as
/// offsets within their voxels (Vec3f, NullCodec): createPointDataGrid<NullCodec>'s grid.
template <class Positions>
openvdb::points::PointDataGrid::Ptr point_data_grid(
    const openvdb::tools::PointIndexGrid& index_grid, const Positions& positions,
    const openvdb::math::Transform& transform) {
  using namespace openvdb;
  using tree_type = points::PointDataTree;
  using codec = points::NullCodec;
  const tools::PointIndexTree& index_tree = index_grid.tree();
  const tree_type::Ptr tree(new tree_type(index_tree));  // the same topology
  const auto descriptor = points::AttributeSet::Descriptor::create(
      points::TypedAttributeArray<Vec3f, codec>::attributeType());
  const std::size_t p = descriptor->find("P");

  tree::LeafManager<tree_type> leaves(*tree);
  leaves.foreach ([&](tree_type::LeafNodeType& leaf, std::size_t) {
    const auto* index_leaf = index_tree.probeConstLeaf(leaf.origin());
    // No lock given: the leaf takes the registry's for its one look-up.
    leaf.initializeAttributes(descriptor, static_cast<Index>(index_leaf->indices().size()));
    points::AttributeWriteHandle<Vec3f, codec> handle(leaf.attributeArray(p));
    Index n = 0;
    for (auto voxel = index_leaf->cbeginValueOn(); voxel; ++voxel) {
      const Vec3d centre = voxel.getCoord().asVec3d();
      const PointIndex32* begin = nullptr;
      const PointIndex32* end = nullptr;
      index_leaf->getIndices(voxel.getCoord(), begin, end);
      for (; begin < end; ++begin) {
        typename Positions::value_type world;
        positions.getPos(*begin, world);
        handle.set(n++, Vec3f(transform.worldToIndex(world) - centre));
      }
    }
  });

  const points::PointDataGrid::Ptr grid = points::PointDataGrid::create(tree);
  grid->setTransform(transform.copy());
  return grid;
}

/// Appends attribute `name` of values V stored with Codec, `stride` values a point, every
/// value zero, to each leaf: points::appendAttribute<V, Codec>(tree, name, zeroVal<V>(),
/// stride). The name must be new to the tree.
template <class V, class Codec>
void append_attribute(openvdb::points::PointDataTree& tree, const std::string& name,
                      openvdb::Index stride) {
  using namespace openvdb;
  auto first = tree.cbeginLeaf();
  if (!first) return;
  auto descriptor = first->attributeSet().descriptor().duplicateAppend(
      name, points::TypedAttributeArray<V, Codec>::attributeType());
  const std::size_t at = descriptor->find(name);
  tree::LeafManager<points::PointDataTree> leaves(tree);
  leaves.foreach ([&](points::PointDataTree::LeafNodeType& leaf, std::size_t) {
    const auto expected = leaf.attributeSet().descriptorPtr();
    leaf.appendAttribute(*expected, descriptor, at, stride, /*constantStride=*/true);
  });
}

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_POINTS_GRID_BUILD_HPP
