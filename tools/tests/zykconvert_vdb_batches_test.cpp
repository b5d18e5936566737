// The VDB reader in this process: its records in batches of any size, on one thread or many,
// are the same bytes, in the grid's leaf order; and the parallel loop it converts leaves with
// reports the error a loop in order would.
#include <openvdb/openvdb.h>
#include <openvdb/points/PointAttribute.h>
#include <openvdb/points/PointConversion.h>
#include <openvdb/points/PointGroup.h>

#include <tbb/global_control.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tools/zykconvert/vdb/channels/parallel_each.hpp"
#include "tools/zykconvert/vdb/vdb_points.hpp"
#include "zykio/tests/zyk_file_support.hpp"

#if defined(__SANITIZE_THREAD__)
// oneTBB's library is not built for ThreadSanitizer: its hand-over of tasks between threads
// is unseen, so the tasks its headers build look raced (the same as tbb.tsan.supp).
extern "C" const char* __tsan_default_suppressions() {
  return "race:tbb::detail::\nrace:libtbb.so\n";
}
#endif

namespace fs = std::filesystem;

namespace {

using namespace openvdb;
using namespace openvdb::points;

// 3000 points spread over some 2000 leaves (a point or two each) and 1500 in a corner of 8
// leaves (about 200 points each), with a translated transform, a velocity, an id,
// a double and a group of every third point.
PointDataGrid::Ptr many_leaf_grid() {
  openvdb::initialize();
  // Built on one thread: under ThreadSanitizer, OpenVDB's own parallel loops would only add
  // the threading library's hand-overs (see above), each slow to set aside.
  const tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
  std::mt19937 random(11);
  std::uniform_real_distribution<float> spread(-30.0f, 30.0f);
  std::uniform_real_distribution<float> corner(0.0f, 3.0f);
  std::vector<Vec3f> positions, velocities;
  std::vector<std::int32_t> ids;
  std::vector<double> masses;
  std::vector<short> third;
  for (int i = 0; i < 4500; ++i) {
    auto& pick = i < 3000 ? spread : corner;
    positions.emplace_back(pick(random), pick(random), pick(random));
    velocities.emplace_back(float(i), -float(i), 0.5f * float(i));
    ids.push_back(i * 3 - 7000);
    masses.push_back(i / 7.0);
    third.push_back(i % 3 == 0 ? 1 : 0);
  }
  math::Transform::Ptr transform = math::Transform::createLinearTransform(0.5);
  transform->postTranslate(Vec3d(-3, 5, 0.25));
  const PointAttributeVector<Vec3f> wrapper(positions);
  const auto index = tools::createPointIndexGrid<tools::PointIndexGrid>(wrapper, *transform);
  auto grid = createPointDataGrid<NullCodec, PointDataGrid>(*index, wrapper, *transform);
  PointDataTree& tree = grid->tree();
  appendAttribute<Vec3f>(tree, "v");
  populateAttribute(tree, index->tree(), "v", PointAttributeVector<Vec3f>(velocities));
  appendAttribute<std::int32_t>(tree, "id");
  populateAttribute(tree, index->tree(), "id", PointAttributeVector<std::int32_t>(ids));
  appendAttribute<double>(tree, "mass");
  populateAttribute(tree, index->tree(), "mass", PointAttributeVector<double>(masses));
  appendGroup(tree, "third");
  setGroup(tree, index->tree(), third, "third");
  return grid;
}

// Every record of the file's reader, read `batch` records at a time on `threads` threads.
std::vector<char> read_all(const fs::path& file, unsigned threads, std::uint64_t batch,
                           zykconvert::channel_table* table = nullptr) {
  const auto source =
      zykconvert::open_vdb_reader(file.string(), threads, [](const std::string&) {});
  if (table != nullptr) *table = source->channels();
  const std::uint64_t size = source->channels().record_size();
  std::vector<char> records(source->total() * size);
  std::uint64_t done = 0;
  while (const std::uint64_t n = source->read(records.data() + done * size, batch)) {
    done += n;
    EXPECT_LE(done, source->total());
  }
  EXPECT_EQ(done, source->total());
  return records;
}

template <class T>
T value_at(const std::vector<char>& records, std::uint64_t record, std::uint64_t size,
           const zykconvert::channel& c, int element = 0) {
  T value;
  std::memcpy(&value, records.data() + record * size + c.offset + element * sizeof(T),
              sizeof value);
  return value;
}

class VdbBatches : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = many_leaf_grid();
    file = zyk_test::scratch_dir() / "many_leaves.vdb";
    io::File(file.string()).write({grid});
  }

  PointDataGrid::Ptr grid;
  fs::path file;
};

// Records come leaf by leaf, each leaf's points in its own order, as OpenVDB lists them.
TEST_F(VdbBatches, OneThreadGivesTheGridsPointsInLeafOrder) {
  ASSERT_GT(grid->tree().leafCount(), 1000u);
  zykconvert::channel_table table;
  const std::vector<char> records = read_all(file, 1, 1 << 20, &table);
  const std::uint64_t size = table.record_size();
  const zykconvert::channel& position = *table.find("Position");
  const zykconvert::channel& velocity = *table.find("Velocity");
  const zykconvert::channel& id = *table.find("ID");
  const zykconvert::channel& mass = *table.find("mass");
  const zykconvert::channel& third = *table.find("third");
  using point = std::tuple<float, float, float, float, float, float, std::int32_t, double, int>;
  std::vector<point> expected, found;
  for (auto leaf = grid->tree().cbeginLeaf(); leaf; ++leaf) {
    AttributeHandle<Vec3f> p(leaf->constAttributeArray("P"));
    AttributeHandle<Vec3f> v(leaf->constAttributeArray("v"));
    AttributeHandle<std::int32_t> ids(leaf->constAttributeArray("id"));
    AttributeHandle<double> masses(leaf->constAttributeArray("mass"));
    GroupHandle group = leaf->groupHandle("third");
    for (auto i = leaf->beginIndexOn(); i; ++i) {
      const Vec3d world = grid->transform().indexToWorld(i.getCoord().asVec3d() + p.get(*i));
      const Vec3f w = v.get(*i);
      expected.emplace_back(float(world[0]), float(world[1]), float(world[2]), w[0], w[1], w[2],
                            ids.get(*i), masses.get(*i), group.get(*i) ? 1 : 0);
    }
  }
  for (std::uint64_t r = 0; r < records.size() / size; ++r) {
    auto f = [&](const zykconvert::channel& c, int a) {
      return value_at<float>(records, r, size, c, a);
    };
    found.emplace_back(f(position, 0), f(position, 1), f(position, 2), f(velocity, 0),
                       f(velocity, 1), f(velocity, 2), value_at<std::int32_t>(records, r, size, id),
                       value_at<double>(records, r, size, mass),
                       value_at<std::uint8_t>(records, r, size, third));
  }
  ASSERT_EQ(found.size(), expected.size());
  const auto differ = std::mismatch(found.begin(), found.end(), expected.begin());
  EXPECT_TRUE(differ.first == found.end())
      << "record " << (differ.first - found.begin()) << " of " << found.size();
}

// Batches of a few records end inside the corner's leaves; on one thread and on several,
// every batch size gives the bytes one thread gives in one batch.
TEST_F(VdbBatches, AnyBatchSizeOnAnyThreadsGivesTheSameBytes) {
  const std::vector<char> expected = read_all(file, 1, 1 << 20);
  struct reading {
    unsigned threads;
    std::uint64_t batch;
  };
  for (const reading& c : {reading{1, 7}, reading{4, 1}, reading{4, 7}, reading{4, 100},
                           reading{8, 1000}, reading{0, 1 << 20}}) {
    SCOPED_TRACE("threads " + std::to_string(c.threads) + ", batch " + std::to_string(c.batch));
    EXPECT_TRUE(read_all(file, c.threads, c.batch) == expected);
  }
}

// Every item runs once, and the error is the lowest failing item's, whichever thread met its
// error first.
TEST(ParallelEach, RunsEveryItemAndThrowsTheFirstItemsError) {
  const std::size_t n = 5000;
  std::vector<std::atomic<int>> runs(n);
  for (auto& r : runs) r = 0;
  try {
    zykconvert::vdb::parallel_each(n, [&](std::size_t i) {
      ++runs[i];
      // The lowest failure comes last in time: a loop that kept the first error thrown fails.
      if (i == 1234) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (i == 4321 || i == 1234 || i == 3000) throw std::runtime_error(std::to_string(i));
    });
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "1234");
  }
  EXPECT_TRUE(
      std::all_of(runs.begin(), runs.end(), [](const std::atomic<int>& r) { return r == 1; }));
}

}  // namespace
