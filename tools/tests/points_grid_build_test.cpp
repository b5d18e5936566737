// zykconvert's points grid build (without OpenVDB's registry lock held for the whole build)
// against OpenVDB's own createPointDataGrid and appendAttribute: the same grid, byte for byte
// as written, for positions over many leaves and attributes of each codec and stride.
#include <openvdb/io/Stream.h>
#include <openvdb/openvdb.h>
#include <openvdb/points/PointAttribute.h>
#include <openvdb/points/PointConversion.h>

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/zykconvert/vdb/writer/points_grid_build.hpp"

#if defined(__SANITIZE_THREAD__)
// oneTBB's library is not built for ThreadSanitizer: its hand-over of tasks between threads
// is unseen, so the tasks its headers build look raced (the same as tbb.tsan.supp).
extern "C" const char* __tsan_default_suppressions() {
  return "race:tbb::detail::\nrace:libtbb.so\n";
}
#endif

namespace {

using namespace openvdb;
using namespace openvdb::points;

// `count` points in a cube of side `side` around the origin, some on voxel faces.
std::vector<Vec3f> positions(std::size_t count, float side) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> spread(-side / 2, side / 2);
  std::vector<Vec3f> p(count);
  for (Vec3f& v : p) v = Vec3f(spread(random), spread(random), spread(random));
  for (std::size_t i = 0; i < count; i += 7) p[i] = Vec3f(0.5f * float(i % 9), -2.0f, 0.25f);
  return p;
}

// The grid as written to a stream, its file's random UUID (36 bytes after the 21 of the
// header's start) blanked.
std::string written(const PointDataGrid::Ptr& grid) {
  std::ostringstream out(std::ios::binary);
  io::Stream(out).write(GridCPtrVec{grid});
  std::string bytes = out.str();
  EXPECT_GT(bytes.size(), 57u);
  bytes.replace(21, 36, 36, '-');
  return bytes;
}

// Both builds of `points` at `voxel` with the same attributes appended.
void expect_same_builds(const std::vector<Vec3f>& points, double voxel) {
  const math::Transform::Ptr transform = math::Transform::createLinearTransform(voxel);
  const PointAttributeVector<Vec3f> list(points);
  const auto index = tools::createPointIndexGrid<tools::PointIndexGrid>(list, *transform);

  const auto theirs = createPointDataGrid<NullCodec, PointDataGrid>(*index, list, *transform);
  appendAttribute<float, TruncateCodec>(theirs->tree(), "half", zeroVal<float>(), 1);
  appendAttribute<Vec3f>(theirs->tree(), "v", zeroVal<Vec3f>(), 1);
  appendAttribute<double>(theirs->tree(), "pair", zeroVal<double>(), 2);
  appendAttribute<std::int32_t>(theirs->tree(), "id", zeroVal<std::int32_t>(), 1);

  const auto ours = zykconvert::vdb::point_data_grid(*index, list, *transform);
  zykconvert::vdb::append_attribute<float, TruncateCodec>(ours->tree(), "half", 1);
  zykconvert::vdb::append_attribute<Vec3f, NullCodec>(ours->tree(), "v", 1);
  zykconvert::vdb::append_attribute<double, NullCodec>(ours->tree(), "pair", 2);
  zykconvert::vdb::append_attribute<std::int32_t, NullCodec>(ours->tree(), "id", 1);

  EXPECT_GT(ours->tree().leafCount(), 1u);
  EXPECT_EQ(pointCount(ours->tree()), points.size());
  EXPECT_TRUE(written(ours) == written(theirs));
}

// The same, where under ThreadSanitizer the builds' loops stay on the calling thread (an arena of
// one slot): OpenVDB's parallel loops hand their work over through oneTBB's library, which is not
// built for it, so the reads after a loop look raced.
void expect_same_grid(const std::vector<Vec3f>& points, double voxel) {
#if defined(__SANITIZE_THREAD__)
  tbb::task_arena(1).execute([&] { expect_same_builds(points, voxel); });
#else
  expect_same_builds(points, voxel);
#endif
}

}  // namespace

TEST(PointsGridBuild, TheGridOfOpenVdbsOwnBuild) {
  initialize();
  expect_same_grid(positions(20000, 40), 0.5);  // hundreds of leaves
  expect_same_grid(positions(3, 1), 0.125);     // one leaf
}

// Frames built side by side, each as it is alone.
TEST(PointsGridBuild, SideBySideEachGridIsItsOwn) {
  initialize();
  std::vector<std::thread> frames;
  for (int f = 0; f < 4; ++f) {
    frames.emplace_back([f] { expect_same_grid(positions(5000 + 1000 * f, 20), 0.25); });
  }
  for (std::thread& t : frames) t.join();
}

TEST(PointsGridBuild, NoPointsNoLeaves) {
  initialize();
  const math::Transform::Ptr transform = math::Transform::createLinearTransform(1.0);
  const std::vector<Vec3f> none;
  const PointAttributeVector<Vec3f> list(none);
  const auto index = tools::createPointIndexGrid<tools::PointIndexGrid>(list, *transform);
  const auto ours = zykconvert::vdb::point_data_grid(*index, list, *transform);
  zykconvert::vdb::append_attribute<float, NullCodec>(ours->tree(), "density", 1);
  EXPECT_EQ(ours->tree().leafCount(), 0u);
  const auto theirs = createPointDataGrid<NullCodec, PointDataGrid>(*index, list, *transform);
  EXPECT_TRUE(written(ours) == written(theirs));
}
