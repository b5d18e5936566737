// Points grids that OpenVDB writes, read back through zykconvert's checked reader of their
// leaves: every leaf's offsets, descriptor and arrays (values, flags, strides, uniform or
// not) as they were written, whatever the attribute types, the compression and the pages.
#include <openvdb/io/Stream.h>
#include <openvdb/openvdb.h>
#include <openvdb/points/AttributeArrayString.h>
#include <openvdb/points/PointAttribute.h>
#include <openvdb/points/PointConversion.h>
#include <openvdb/points/PointGroup.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/zykconvert/vdb/checked_read/checked_points_grid.hpp"

namespace {

using namespace openvdb;
using namespace openvdb::points;

// `count` points in a cube of side `side` (voxel size 1) from the origin.
std::vector<Vec3f> positions(std::size_t count, float side) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> spread(0.0f, side);
  std::vector<Vec3f> p(count);
  for (Vec3f& v : p) v = Vec3f(spread(random), spread(random), spread(random));
  return p;
}

struct made_grid {
  PointDataGrid::Ptr grid;
  tools::PointIndexGrid::Ptr index;
};

made_grid points_grid(const std::vector<Vec3f>& p) {
  const math::Transform::Ptr transform = math::Transform::createLinearTransform(1.0);
  const PointAttributeVector<Vec3f> wrapper(p);
  auto index = tools::createPointIndexGrid<tools::PointIndexGrid>(wrapper, *transform);
  return {createPointDataGrid<NullCodec, PointDataGrid>(*index, wrapper, *transform), index};
}

template <typename T>
void add(made_grid& g, const std::string& name, const std::vector<T>& values) {
  appendAttribute<T>(g.grid->tree(), name);
  populateAttribute(g.grid->tree(), g.index->tree(), name, PointAttributeVector<T>(values));
}

template <typename T>
std::vector<T> series(std::size_t count, T step) {
  std::vector<T> v(count);
  for (std::size_t i = 0; i < count; ++i) v[i] = T(step * T(i % 1000));
  return v;
}

// Attributes of many kinds: plain and compressed codecs, a strided array, a uniform one, a
// hidden one, a transient one (not written), strings and groups.
PointDataGrid::Ptr every_kind(std::size_t count) {
  made_grid g = points_grid(positions(count, 40.0f));
  PointDataTree& tree = g.grid->tree();
  // Not written: the attributes after it come one index earlier in the file.
  appendAttribute<float>(tree, "scratch", 0.0f, 1, true, nullptr, false, /*transient=*/true);
  add<float>(g, "density", series<float>(count, 0.25f));
  add<double>(g, "mass", series<double>(count, 1.5));
  add<std::int32_t>(g, "id", series<std::int32_t>(count, 3));
  add<std::int64_t>(g, "big", series<std::int64_t>(count, 1 << 20));
  add<std::int16_t>(g, "small", series<std::int16_t>(count, 2));
  appendAttribute<Vec3f, TruncateCodec>(tree, "v");
  populateAttribute(tree, g.index->tree(), "v", PointAttributeVector<Vec3f>(positions(count, 9)));
  appendAttribute<Vec3f, FixedPointCodec<false, UnitRange>>(tree, "Cd");
  populateAttribute(tree, g.index->tree(), "Cd", PointAttributeVector<Vec3f>(positions(count, 1)));
  appendAttribute<Vec3d>(tree, "N");
  populateAttribute(tree, g.index->tree(), "N",
                    PointAttributeVector<Vec3d>(std::vector<Vec3d>(count, Vec3d(1, 2, 3))));
  appendAttribute<float>(tree, "w", 0.0f, /*stride=*/3);
  appendAttribute<std::int32_t>(tree, "constant", 7);  // never set: uniform in every leaf
  appendAttribute<float>(tree, "hidden", 1.0f, 1, true, nullptr, /*hidden=*/true);
  appendAttribute(tree, "name", StringAttributeArray::attributeType());
  appendGroup(tree, "even");
  std::vector<short> even(count);
  for (std::size_t i = 0; i < count; i += 2) even[i] = 1;
  setGroup(tree, g.index->tree(), even, "even");
  return g.grid;
}

PointDataGrid::Ptr only_positions(std::size_t count, float side) {
  return points_grid(positions(count, side)).grid;
}

std::string written(const PointDataGrid::Ptr& grid, std::uint32_t compression) {
  std::ostringstream out(std::ios::binary);
  io::Stream stream(out);
  stream.setCompression(compression);
  stream.write({grid});
  return out.str();
}

GridBase::Ptr read_back(const std::string& bytes) {
  std::istringstream in(bytes, std::ios::binary);
  const GridPtrVecPtr grids = io::Stream(in, /*delayLoad=*/false).getGrids();
  EXPECT_EQ(grids->size(), 1u);
  return grids->front();
}

// The leaves of `read` are those of `written`, less its transient attributes.
void expect_same_leaves(const PointDataGrid& written, const PointDataGrid& read) {
  auto a = written.tree().cbeginLeaf();
  auto b = read.tree().cbeginLeaf();
  for (; a && b; ++a, ++b) {
    SCOPED_TRACE(a->origin());
    ASSERT_EQ(a->origin(), b->origin());
    EXPECT_EQ(a->getValueMask(), b->getValueMask());
    for (Index i = 0; i < PointDataTree::LeafNodeType::SIZE; ++i) {
      ASSERT_EQ(a->getValue(i), b->getValue(i)) << "offset " << i;
    }
    const AttributeSet& x = a->attributeSet();
    const AttributeSet& y = b->attributeSet();
    EXPECT_EQ(x.descriptor().groupMap(), y.descriptor().groupMap());
    std::size_t kept = 0;
    for (const auto& [name, index] : x.descriptor().map()) {
      const AttributeArray& u = *x.getConst(index);
      if (u.isTransient()) continue;
      ++kept;
      SCOPED_TRACE(name);
      const std::size_t found = y.find(name);
      ASSERT_NE(found, AttributeSet::INVALID_POS);
      const AttributeArray& v = *y.getConst(found);
      EXPECT_EQ(u.type(), v.type());
      EXPECT_EQ(u.isUniform(), v.isUniform());
      EXPECT_EQ(u.size(), v.size());
      EXPECT_EQ(u.stride(), v.stride());
      ASSERT_TRUE(u == v) << "values or flags differ";
    }
    EXPECT_EQ(y.size(), kept);
  }
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
}

TEST(CheckedPointsGrid, ReadsWhatOpenVdbWrote) {
  initialize();
  zykconvert::vdb::use_checked_points_grid();
  struct written_grid {
    const char* name;
    std::function<PointDataGrid::Ptr()> make;
    std::uint32_t compression;
  };
  const std::uint32_t blosc = io::COMPRESS_BLOSC | io::COMPRESS_ACTIVE_MASK;
  const std::vector<written_grid> cases = {
      {"every kind, blosc pages", [] { return every_kind(3000); }, blosc},
      // No blosc: each array is stored in place, not in pages.
      {"every kind, uncompressed", [] { return every_kind(3000); }, io::COMPRESS_NONE},
      {"every kind, zip", [] { return every_kind(3000); }, io::COMPRESS_ZIP},
      // Over 1 MiB of positions: several pages, arrays of many leaves in each.
      {"several pages", [] { return only_positions(300000, 100.0f); }, blosc},
      // One leaf's 1.2 MB of positions: an array larger than a page has a page to itself.
      {"an array over a page", [] { return only_positions(100000, 7.9f); }, blosc},
      // 10 positions are 120 bytes, compressed padded to 128; 3 are 36, kept raw.
      {"ten points", [] { return only_positions(10, 7.9f); }, blosc},
      {"three points", [] { return only_positions(3, 7.9f); }, blosc},
      {"no points", [] { return only_positions(0, 1.0f); }, blosc},
  };
  for (const written_grid& c : cases) {
    SCOPED_TRACE(c.name);
    const PointDataGrid::Ptr grid = c.make();
    const GridBase::Ptr read = read_back(written(grid, c.compression));
    ASSERT_TRUE(read->isType<PointDataGrid>());
    ASSERT_NE(dynamic_cast<const zykconvert::vdb::checked_points_grid*>(read.get()), nullptr)
        << "read by OpenVDB's own reader";
    expect_same_leaves(*grid, *gridPtrCast<PointDataGrid>(read));
  }
}

}  // namespace
