// zykconvert's VDB files seen through OpenVDB's own API and through vdb_print, and VDB files
// made with OpenVDB's API (not by zykconvert) read by zykconvert.
#include <openvdb/openvdb.h>
#include <openvdb/points/AttributeArrayString.h>
#include <openvdb/points/PointAttribute.h>
#include <openvdb/points/PointConversion.h>
#include <openvdb/points/PointCount.h>
#include <openvdb/points/PointGroup.h>

#include <zykio/zyk_ofstream.hpp>

#include <gtest/gtest.h>

#include <Imath/half.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "zykconvert_support.hpp"
#include "zykio/tests/zyk_export_record.hpp"

namespace fs = std::filesystem;
using namespace zyk_test;

namespace {

// One point as both sides can state it: position, Cd, v, density, id.
using point =
    std::tuple<float, float, float, float, float, float, float, float, float, double, std::int32_t>;

// Writes `count` particles the way the export does and returns them as points.
std::vector<point> write_export(const fs::path& path, std::size_t count) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> spread(-50.0f, 50.0f);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  zyk_test::export_record r;
  zykio::zyk_ofstream out;
  r.bind_to(out);
  out.open(path.string());
  std::vector<point> points;
  for (std::size_t i = 0; i < count; ++i) {
    for (int a = 0; a < 3; ++a) {
      r.position[a] = spread(random);
      r.color[a] = unit(random);
      r.velocity[a] = spread(random);
    }
    r.density = unit(random);
    r.id = static_cast<std::uint16_t>(i * 7);
    out.write_next_particle();
    auto h = [](float f) { return static_cast<float>(Imath::half(f)); };
    const float* p = r.position;
    const float* c = r.color;
    const float* v = r.velocity;
    points.emplace_back(p[0], p[1], p[2], h(c[0]), h(c[1]), h(c[2]), h(v[0]), h(v[1]), h(v[2]),
                        r.density, r.id);
  }
  out.close();
  return points;
}

openvdb::points::PointDataGrid::Ptr read_points_grid(const fs::path& path) {
  openvdb::initialize();
  openvdb::io::File file(path.string());
  file.open();
  const openvdb::GridPtrVecPtr grids = file.getGrids();
  file.close();
  EXPECT_EQ(grids->size(), 1u);
  return openvdb::gridPtrCast<openvdb::points::PointDataGrid>(grids->front());
}

TEST(VdbOutput, OpenVdbSeesTheExportsPointsAttributesAndValues) {
  const fs::path dir = scratch_dir();
  std::vector<point> expected = write_export(dir / "in.zyk", 3000);
  const tool_result r =
      run_zykconvert(dir, {(dir / "in.zyk").string(), (dir / "out.vdb").string()});
  ASSERT_EQ(r.status, 0) << r.err;

  const auto grid = read_points_grid(dir / "out.vdb");
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->getName(), "points");
  const openvdb::Vec3d voxel = grid->voxelSize();
  EXPECT_EQ(voxel[0], voxel[1]);
  EXPECT_EQ(voxel[0], voxel[2]);
  int exponent = 0;
  EXPECT_EQ(std::frexp(voxel[0], &exponent), 0.5) << "voxel size " << voxel[0];
  EXPECT_EQ(openvdb::points::pointCount(grid->tree()), expected.size());

  using namespace openvdb::points;
  const auto leaf = grid->tree().cbeginLeaf();
  ASSERT_TRUE(leaf);
  const AttributeSet::Descriptor& descriptor = leaf->attributeSet().descriptor();
  const std::vector<std::pair<std::string, openvdb::NamePair>> attributes = {
      {"P", {"vec3s", "null"}},        {"Cd", {"vec3s", "trnc"}}, {"v", {"vec3s", "trnc"}},
      {"density", {"double", "null"}}, {"id", {"int32", "null"}},
  };
  EXPECT_EQ(descriptor.size(), attributes.size());
  for (const auto& [name, type] : attributes) {
    SCOPED_TRACE(name);
    const std::size_t index = descriptor.find(name);
    ASSERT_NE(index, AttributeSet::INVALID_POS);
    EXPECT_EQ(descriptor.type(index), type);
  }
  EXPECT_EQ(grid->metaValue<std::string>("zyk.channel.1.name"), "Color");
  EXPECT_EQ(grid->metaValue<std::string>("zyk.channel.1.type"), "float16");

  std::vector<point> found;
  for (auto l = grid->tree().cbeginLeaf(); l; ++l) {
    AttributeHandle<openvdb::Vec3f> p(l->constAttributeArray("P"));
    AttributeHandle<openvdb::Vec3f> cd(l->constAttributeArray("Cd"));
    AttributeHandle<openvdb::Vec3f> v(l->constAttributeArray("v"));
    AttributeHandle<double> density(l->constAttributeArray("density"));
    AttributeHandle<std::int32_t> id(l->constAttributeArray("id"));
    for (auto i = l->beginIndexOn(); i; ++i) {
      const openvdb::Vec3d world =
          grid->transform().indexToWorld(i.getCoord().asVec3d() + p.get(*i));
      const openvdb::Vec3f c = cd.get(*i);
      const openvdb::Vec3f w = v.get(*i);
      found.emplace_back(float(world[0]), float(world[1]), float(world[2]), c[0], c[1], c[2], w[0],
                         w[1], w[2], density.get(*i), id.get(*i));
    }
  }
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(found == expected);
}

// vdb_print, from Debian's OpenVDB tools, reads the file and lists the grid and the table.
TEST(VdbOutput, VdbPrintReadsIt) {
  const fs::path dir = scratch_dir();
  write_export(dir / "in.zyk", 100);
  ASSERT_EQ(run_zykconvert(dir, {(dir / "in.zyk").string(), (dir / "out.vdb").string()}).status, 0);
  const tool_result print = run_tool({"vdb_print", "-l", "-m", (dir / "out.vdb").string()}, dir);
  if (print.status == -1) GTEST_SKIP() << "no vdb_print";
  ASSERT_EQ(print.status, 0) << print.err;
  const std::string& printed = print.out;
  for (const char* line : {"Name: points", "Type: Tree_ptdataidx32", "zyk.channel_count: 5",
                           "zyk.channel.0.attribute: P", "zyk.channel.4.name: ID",
                           "zyk.channel.4.type: uint16", "zyk.channel.4.attribute: id"}) {
    EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
  }
}

// With files held to 10 KiB (and SIGXFSZ ignored, so that the write fails instead), the
// 32 KiB grid cannot be written: one line, exit 1, and the old output as it was.
TEST(VdbOutput, AFailedWriteKeepsTheOldFile) {
  const fs::path dir = scratch_dir();
  write_export(dir / "in.zyk", 60);
  write_file(dir / "out.vdb", {'o', 'l', 'd'});
  const tool_result r =
      run_tool({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 20; exec \"$0\" \"$@\"", ZYKCONVERT_PATH,
                (dir / "in.zyk").string(), (dir / "out.vdb").string()},
               dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykconvert: " + (dir / "out.vdb").string() +
                       ": cannot write the VDB file (File too large)\n");
  EXPECT_EQ(read_file(dir / "out.vdb"), (bytes{'o', 'l', 'd'}));
  for (const auto& entry : fs::directory_iterator(dir)) {
    EXPECT_EQ(entry.path().filename().string().find(".out.vdb"), std::string::npos) << entry.path();
  }
  // Without the limit the grid replaces it.
  ASSERT_EQ(run_zykconvert(dir, {(dir / "in.zyk").string(), (dir / "out.vdb").string()}).status, 0);
  EXPECT_EQ(openvdb::points::pointCount(read_points_grid(dir / "out.vdb")->tree()), 60u);
}

// Arities VDB cannot hold are refused before anything is allocated for them, naming the
// channel; the largest taken still converts.
TEST(VdbOutput, ChannelsOfTooManyValuesAreRefused) {
  using namespace zykio::data_types;
  const fs::path dir = scratch_dir();
  for (const std::int32_t arity : {2147483647, (1 << 20) + 1}) {
    SCOPED_TRACE(arity);
    write_zyk(dir / "in.zyk", {{{"Position", float32, 3}, {"Foo", float64, arity}}, {}});
    const tool_result r =
        run_zykconvert(dir, {(dir / "in.zyk").string(), (dir / "out.vdb").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zykconvert: " + (dir / "out.vdb").string() + ": channel \"Foo\" has " +
                         std::to_string(arity) +
                         " values a record; a VDB attribute takes at most 1048576\n");
    EXPECT_FALSE(fs::exists(dir / "out.vdb"));
  }
  const std::vector<column> widest = {{"Position", float32, 3}, {"Foo", int8, 1 << 20}};
  write_zyk(dir / "in.zyk", {widest, {bytes(record_size(widest), 1)}});
  const tool_result r =
      run_zykconvert(dir, {(dir / "in.zyk").string(), (dir / "out.vdb").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto grid = read_points_grid(dir / "out.vdb");
  const auto& array = grid->tree().cbeginLeaf()->constAttributeArray("Foo");
  EXPECT_EQ(array.stride(), 1u << 20);
}

// Voxel sizes in messages read back as the size used: the shortest such form, never
// 0.000000 for a small one nor 300 digits for a large one.
TEST(VdbOutput, VoxelSizesInMessagesAreTheShortestExactForm) {
  const fs::path dir = scratch_dir();
  write_export(dir / "in.zyk", 60);
  const std::string out = (dir / "out.vdb").string();
  const std::pair<const char*, std::string> cases[] = {
      {"1e-300", out + ": voxel size 7.466108948025751e-301 is too small: it must be at least "
                       "1.52587890625e-05 for these positions\n"},
      {"1e300", "cannot be kept exactly at voxel size 1.3393857589828342e+300\n"},
  };
  for (const auto& [size, message] : cases) {
    SCOPED_TRACE(size);
    const tool_result r =
        run_zykconvert(dir, {"--voxel-size", size, (dir / "in.zyk").string(), out});
    EXPECT_EQ(r.status, 1);
    ASSERT_GE(r.err.size(), message.size());
    EXPECT_EQ(r.err.substr(r.err.size() - message.size()), message) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// float64 positions go to VDB only when asked (--positions float32): narrowed to float32,
// with one line saying the largest change (none with --quiet), and the table says float32.
TEST(VdbOutput, Float64PositionsAreNarrowedWhenAsked) {
  using namespace zykio::data_types;
  const fs::path dir = scratch_dir();
  const std::vector<column> table = {{"Position", float64, 3}, {"ID", uint16, 1}};
  const std::vector<std::array<double, 3>> positions = {
      {0.1, -2.5, 3.0}, {1.0 / 3.0, 7.0, -0.2}, {100.000001, 0.0, -0.0}};
  zyk_contents in{table, {}};
  for (std::size_t i = 0; i < positions.size(); ++i) {
    bytes record(record_size(table));
    std::memcpy(record.data(), positions[i].data(), 24);
    record[24] = std::uint8_t(i);
    in.records.push_back(record);
  }
  write_zyk(dir / "in.zyk", in);
  const std::string out = (dir / "out.vdb").string();

  tool_result r = run_zykconvert(dir, {(dir / "in.zyk").string(), out});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykconvert: " + out +
                       ": channel \"Position\" is float64[3]; VDB keeps float32 positions "
                       "exactly, so it must be float32[3] or float16[3] (--positions float32 "
                       "narrows float64 ones)\n");

  double largest = 0;
  std::size_t where = 0;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    for (const double d : positions[i]) {
      if (std::abs(double(float(d)) - d) > largest) {
        largest = std::abs(double(float(d)) - d);
        where = i;
      }
    }
  }
  r = run_zykconvert(dir, {"--positions", "float32", (dir / "in.zyk").string(), out});
  ASSERT_EQ(r.status, 0) << r.err;
  char largest_text[32];
  *std::to_chars(largest_text, largest_text + 31, largest).ptr = '\0';
  EXPECT_EQ(r.err, "zykconvert: warning: " + out +
                       ": channel \"Position\" narrowed from float64 to float32 (--positions "
                       "float32): the largest change is " +
                       largest_text + ", in record " + std::to_string(where) + "\n");
  ASSERT_EQ(run_zykconvert(dir, {out, (dir / "back.zyk").string()}).status, 0);
  const zyk_contents back = read_zyk(dir / "back.zyk");
  EXPECT_EQ(back.table, (std::vector<column>{{"Position", float32, 3}, {"ID", uint16, 1}}));
  ASSERT_EQ(back.records.size(), positions.size());
  for (const bytes& record : back.records) {
    float p[3];
    std::memcpy(p, record.data(), sizeof p);
    const std::size_t i = record[12];
    ASSERT_LT(i, positions.size());
    for (int a = 0; a < 3; ++a) EXPECT_EQ(p[a], float(positions[i][a])) << i << " " << a;
  }

  r = run_zykconvert(dir, {"--quiet", "--positions=float32", (dir / "in.zyk").string(), out});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");

  in.records[1][0] = 0;  // 1e300 does not fit
  const double huge = 1e300;
  std::memcpy(in.records[1].data() + 8, &huge, 8);
  write_zyk(dir / "in.zyk", in);
  r = run_zykconvert(dir, {"--positions", "float32", (dir / "in.zyk").string(), out});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykconvert: " + out +
                       ": channel \"Position\": record 1 has 1e+300, which does not fit "
                       "float32\n");

  r = run_zykconvert(dir, {"--positions", "float16", (dir / "in.zyk").string(), out});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--positions takes float32"), std::string::npos) << r.err;
}

// Normals (a PLY's nx ny nz) are VDB's N, as Color is its Cd.
TEST(VdbOutput, NormalIsVdbsN) {
  using namespace zykio::data_types;
  const fs::path dir = scratch_dir();
  const std::vector<column> table = {{"Position", float32, 3}, {"Normal", float32, 3}};
  zyk_contents in{table, {}};
  for (int i = 0; i < 4; ++i) {
    const float values[6] = {float(i), 0, 0, 0, 1, 0};
    bytes record(record_size(table));
    std::memcpy(record.data(), values, sizeof values);
    in.records.push_back(record);
  }
  write_zyk(dir / "in.zyk", in);
  ASSERT_EQ(run_zykconvert(dir, {(dir / "in.zyk").string(), (dir / "out.vdb").string()}).status, 0);
  const auto grid = read_points_grid(dir / "out.vdb");
  ASSERT_TRUE(grid);
  const auto leaf = grid->tree().cbeginLeaf();
  ASSERT_TRUE(leaf);
  const auto& descriptor = leaf->attributeSet().descriptor();
  EXPECT_NE(descriptor.find("N"), openvdb::points::AttributeSet::INVALID_POS);
  EXPECT_EQ(descriptor.find("Normal"), openvdb::points::AttributeSet::INVALID_POS);
  ASSERT_EQ(run_zykconvert(dir, {(dir / "out.vdb").string(), (dir / "back.zyk").string()}).status,
            0);
  EXPECT_EQ(read_zyk(dir / "back.zyk").table, table);
}

// A colour of integers (uint8, a PLY's red green blue, or uint16) is VDB's usual Cd of
// floats, value / 255 or / 65535, and comes back as the same values (every byte of the 256);
// a Cd outside 0..1 is refused, and without the table Cd is float32 as from elsewhere.
TEST(VdbOutput, IntegerColorIsCdOfFloatsAndComesBackExactly) {
  using namespace zykio::data_types;
  const struct {
    enum_t type;
    double full;
  } cases[] = {{uint8, 255}, {uint16, 65535}};
  for (const auto& c : cases) {
    SCOPED_TRACE(names[c.type]);
    const fs::path dir = scratch_dir() / names[c.type];
    fs::create_directories(dir);
    const std::vector<column> table = {{"Position", float32, 3}, {"Color", c.type, 3}};
    const bool bytes_only = c.type == uint8;
    auto color_of = [bytes_only](int i) {
      if (bytes_only)
        return std::array<std::uint16_t, 3>{std::uint16_t(i), std::uint16_t(255 - i),
                                            std::uint16_t(i * 7 % 256)};
      return std::array<std::uint16_t, 3>{std::uint16_t(i * 257), std::uint16_t(65535 - i),
                                          std::uint16_t(i * 251 + 1)};
    };
    zyk_contents in{table, {}};
    for (int i = 0; i < 256; ++i) {
      const float position[3] = {float(i), 0.5f, -1.0f};
      bytes record(record_size(table));
      std::memcpy(record.data(), position, sizeof position);
      const auto color = color_of(i);
      for (int a = 0; a < 3; ++a) {
        if (bytes_only) {
          record[12 + a] = std::uint8_t(color[a]);
        } else {
          std::memcpy(record.data() + 12 + 2 * a, &color[a], 2);
        }
      }
      in.records.push_back(record);
    }
    write_zyk(dir / "in.zyk", in);
    const std::string vdb = (dir / "out.vdb").string();
    ASSERT_EQ(run_zykconvert(dir, {(dir / "in.zyk").string(), vdb}).status, 0);

    auto grid = read_points_grid(vdb);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->metaValue<std::string>("zyk.channel.1.type"), names[c.type]);
    std::size_t seen = 0;
    for (auto l = grid->tree().cbeginLeaf(); l; ++l) {
      const auto& descriptor = l->attributeSet().descriptor();
      ASSERT_EQ(descriptor.type(descriptor.find("Cd")), (openvdb::NamePair{"vec3s", "null"}));
      openvdb::points::AttributeHandle<openvdb::Vec3f> p(l->constAttributeArray("P"));
      openvdb::points::AttributeHandle<openvdb::Vec3f> cd(l->constAttributeArray("Cd"));
      for (auto i = l->beginIndexOn(); i; ++i, ++seen) {
        const auto world = grid->transform().indexToWorld(i.getCoord().asVec3d() + p.get(*i));
        const auto color = color_of(int(world[0]));
        for (int a = 0; a < 3; ++a) {
          EXPECT_EQ(cd.get(*i)[a], float(color[a]) / float(c.full)) << world;
        }
      }
    }
    EXPECT_EQ(seen, 256u);

    ASSERT_EQ(run_zykconvert(dir, {vdb, (dir / "back.zyk").string()}).status, 0);
    const zyk_contents back = read_zyk(dir / "back.zyk");
    EXPECT_EQ(back.table, table);
    EXPECT_TRUE(sorted(back.records) == sorted(in.records));

    // One Cd value past 1, where the table says an integer colour.
    auto leaf = grid->tree().beginLeaf();
    openvdb::points::AttributeWriteHandle<openvdb::Vec3f>(leaf->attributeArray("Cd"))
        .set(0, openvdb::Vec3f(1.5f, 0.0f, 0.0f));
    openvdb::io::File(vdb).write({grid});
    tool_result r = run_zykconvert(dir, {vdb, (dir / "back.zyk").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(vdb + ": attribute \"Cd\" holds a value that channel \"Color\" of type " +
                         names[c.type] + "[3] cannot hold"),
              std::string::npos)
        << r.err;

    // Without the table, Cd is a float32 Color.
    grid->removeMeta("zyk.channel_count");
    openvdb::io::File(vdb).write({grid});
    r = run_zykconvert(dir, {vdb, (dir / "back.zyk").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_zyk(dir / "back.zyk").table,
              (std::vector<column>{{"Position", float32, 3}, {"Color", float32, 3}}));
  }
}

// --voxel-size 0.3 becomes 0.25, and the positions are still exact.
TEST(VdbOutput, UserVoxelSizeIsRoundedToAPowerOfTwo) {
  const fs::path dir = scratch_dir();
  write_export(dir / "in.zyk", 500);
  ASSERT_EQ(run_zykconvert(
                dir, {"--voxel-size", "0.3", (dir / "in.zyk").string(), (dir / "out.vdb").string()})
                .status,
            0);
  EXPECT_EQ(read_points_grid(dir / "out.vdb")->voxelSize()[0], 0.25);
  ASSERT_EQ(run_zykconvert(dir, {(dir / "out.vdb").string(), (dir / "back.zyk").string()}).status,
            0);
  EXPECT_TRUE(sorted(read_zyk(dir / "back.zyk").records) ==
              sorted(read_zyk(dir / "in.zyk").records));
}

// A points grid from elsewhere: a translated transform, a velocity, a 16-bit fixed-point
// float, a bool and a matrix attribute (which has no ZYK type and is left out, with a warning).
TEST(VdbInput, PointsFromOpenVdbsApi) {
  using namespace openvdb;
  using namespace openvdb::points;
  openvdb::initialize();
  const fs::path dir = scratch_dir();
  const std::vector<Vec3f> positions = {{10.25f, 0.5f, -3.0f}, {11.0f, 2.0f, 4.5f}, {9.5f, -1, 0}};
  math::Transform::Ptr transform = math::Transform::createLinearTransform(0.5);
  transform->postTranslate(Vec3d(10, 0, 0));
  const PointAttributeVector<Vec3f> wrapper(positions);
  const auto index = tools::createPointIndexGrid<tools::PointIndexGrid>(wrapper, *transform);
  const auto grid = createPointDataGrid<NullCodec, PointDataGrid>(*index, wrapper, *transform);
  grid->setName("particles");
  PointDataTree& tree = grid->tree();
  const std::vector<Vec3f> velocities = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  const std::vector<float> masses = {0.25f, 0.5f, 0.75f};
  const std::vector<bool> flags = {true, false, true};
  appendAttribute<Vec3f>(tree, "v");
  populateAttribute(tree, index->tree(), "v", PointAttributeVector<Vec3f>(velocities));
  appendAttribute<float, FixedPointCodec<false, UnitRange>>(tree, "mass");
  populateAttribute(tree, index->tree(), "mass", PointAttributeVector<float>(masses));
  appendAttribute<bool>(tree, "flag");
  populateAttribute(tree, index->tree(), "flag", PointAttributeVector<bool>(flags));
  appendAttribute<math::Mat3s>(tree, "frame");
  io::File((dir / "in.vdb").string()).write({grid});

  const tool_result r =
      run_zykconvert(dir, {(dir / "in.vdb").string(), (dir / "out.zyk").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("warning: " + (dir / "in.vdb").string() + ": attribute \"frame\""),
            std::string::npos)
      << r.err;
  const zyk_contents result = read_zyk(dir / "out.zyk");
  using namespace zykio::data_types;
  const std::vector<column> table = {
      {"Position", float32, 3}, {"Velocity", float32, 3}, {"mass", float32, 1}, {"flag", uint8, 1}};
  EXPECT_EQ(result.table, table);
  ASSERT_EQ(result.records.size(), positions.size());
  std::vector<std::tuple<float, float, float, float, float, float, float, int>> found;
  for (const bytes& record : result.records) {
    float f[7];
    std::memcpy(f, record.data(), sizeof f);
    found.emplace_back(f[0], f[1], f[2], f[3], f[4], f[5], f[6], record[28]);
  }
  std::sort(found.begin(), found.end());
  // Sorted by x: 9.5, 10.25, 11. The fixed-point masses are 16-bit, so near, not equal.
  const float expected_mass[] = {0.75f, 0.25f, 0.5f};
  const int order[] = {2, 0, 1};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const int k = order[i];
    EXPECT_EQ(std::get<0>(found[i]), positions[k][0]);
    EXPECT_EQ(std::get<1>(found[i]), positions[k][1]);
    EXPECT_EQ(std::get<2>(found[i]), positions[k][2]);
    EXPECT_EQ(std::get<3>(found[i]), velocities[k][0]);
    EXPECT_EQ(std::get<5>(found[i]), velocities[k][2]);
    EXPECT_NEAR(std::get<6>(found[i]), expected_mass[i], 1e-4);
    EXPECT_EQ(std::get<7>(found[i]), flags[k] ? 1 : 0);
  }
}

// Two points in the leaf at the origin, one in the leaf at (96, 96, 96), voxel size 1, and a
// float attribute "w" of 4 values a point.
openvdb::points::PointDataGrid::Ptr two_leaf_grid() {
  using namespace openvdb;
  using namespace openvdb::points;
  openvdb::initialize();
  const std::vector<Vec3f> positions = {{0.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f}, {100, 100, 100}};
  const math::Transform::Ptr transform = math::Transform::createLinearTransform(1.0);
  const PointAttributeVector<Vec3f> wrapper(positions);
  const auto index = tools::createPointIndexGrid<tools::PointIndexGrid>(wrapper, *transform);
  const auto grid = createPointDataGrid<NullCodec, PointDataGrid>(*index, wrapper, *transform);
  appendAttribute<float>(grid->tree(), "w", 0.0f, /*stride=*/4);
  return grid;
}

using leaf_node = openvdb::points::PointDataTree::LeafNodeType;

// The leaf's attribute set with `attribute` replaced by `array`.
void replace_array(leaf_node& leaf, const std::string& attribute,
                   const openvdb::points::AttributeArray::Ptr& array) {
  auto* set = new openvdb::points::AttributeSet(leaf.attributeSet());
  set->replace(attribute, array);
  leaf.replaceAttributeSet(set, /*allowMismatchingDescriptors=*/true);
}

leaf_node& second_leaf(openvdb::points::PointDataGrid& grid) {
  auto leaf = grid.tree().beginLeaf();
  ++leaf;
  return *leaf;
}

// Leaves that disagree with their own offsets or with the first leaf: OpenVDB's handles
// would read past the arrays. Each is one line naming the file, and no output.
TEST(VdbInput, DamagedLeavesAreOneError) {
  using namespace openvdb::points;
  struct damaged {
    const char* name;
    std::function<void(PointDataGrid&)> change;
    std::string message;
  };
  const std::vector<damaged> cases = {
      {"last offset past the arrays",
       [](PointDataGrid& g) { g.tree().beginLeaf()->setOffsetOnly(leaf_node::SIZE - 1, 1000); },
       "in the leaf at (0, 0, 0), attribute \"P\" holds 2 points where the leaf has 1000"},
      {"offsets that decrease",
       [](PointDataGrid& g) { g.tree().beginLeaf()->setOffsetOnly(0, 2000); },
       "in the leaf at (0, 0, 0), point offsets decrease"},
      {"stride 4 in one leaf, 1 in another",
       [](PointDataGrid& g) {
         replace_array(second_leaf(g), "w", TypedAttributeArray<float>::create(1, 1));
       },
       "in the leaf at (96, 96, 96), attribute \"w\" has 1 values a point where the first "
       "leaf has 4"},
      {"another type in another leaf",
       [](PointDataGrid& g) {
         leaf_node& leaf = second_leaf(g);
         const AttributeSet& old = leaf.attributeSet();
         const auto descriptor =
             AttributeSet::Descriptor::create(old.descriptor().type(old.find("P")))
                 ->duplicateAppend("w", TypedAttributeArray<std::int32_t>::attributeType());
         auto* set = new AttributeSet(descriptor, 1);
         set->replace("P", old.getConst("P")->copy());
         leaf.replaceAttributeSet(set, /*allowMismatchingDescriptors=*/true);
       },
       "in the leaf at (96, 96, 96), attribute \"w\" is int32 (null) where the first leaf has "
       "float (null)"},
  };
  const fs::path dir = scratch_dir();
  for (const damaged& c : cases) {
    SCOPED_TRACE(c.name);
    const auto grid = two_leaf_grid();
    c.change(*grid);
    const fs::path in = dir / "damaged.vdb";
    openvdb::io::File(in.string()).write({grid});
    const tool_result r = run_zykconvert(dir, {in.string(), (dir / "out.zyk").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zykconvert: " + in.string() + ": damaged points grid: " + c.message + "\n");
    EXPECT_FALSE(fs::exists(dir / "out.zyk"));
  }
}

// Where a leaf's array of 8-byte values starts in a VDB file: its byte count (8 bytes), two
// flag bytes, its point count (4 bytes), for a count from 1 to `most`. npos if none.
std::size_t double_array_header(const bytes& file, std::uint32_t most) {
  for (std::size_t at = 0; at + 14 <= file.size(); ++at) {
    std::uint64_t byte_count = 0;
    std::uint32_t points = 0;
    std::memcpy(&byte_count, file.data() + at, 8);
    std::memcpy(&points, file.data() + at + 10, 4);
    if (points >= 2 && points <= most && byte_count == 6 + 8 * std::uint64_t(points)) return at;
  }
  return std::string::npos;
}

// A file zykconvert wrote from a 60-particle export, with one byte changed: the point count
// of a leaf's "density" array, one less or more than the leaf's; the tree's background (an
// abort where OpenVDB's asserts are live); the index of attribute "v" in the grid's
// attribute names, past its types.
TEST(VdbInput, OneChangedByteIsOneError) {
  const fs::path dir = scratch_dir();
  write_export(dir / "in.zyk", 60);
  ASSERT_EQ(run_zykconvert(dir, {(dir / "in.zyk").string(), (dir / "full.vdb").string()}).status,
            0);
  const bytes full = read_file(dir / "full.vdb");
  const std::size_t header = double_array_header(full, 60);
  ASSERT_NE(header, std::string::npos);
  struct change {
    std::size_t at;
    std::uint8_t value;
    const char* message;
  };
  const std::uint8_t points = full[header + 10];
  // The name "v" (4 bytes of length, then the name) followed by its index, a small number.
  const std::string v_entry("\x01\x00\x00\x00v", 5);
  std::size_t v_index = 0;
  for (auto at = full.begin();; ++at) {
    at = std::search(at, full.end(), v_entry.begin(), v_entry.end());
    ASSERT_LT(at + 5 + 8, full.end());
    std::uint64_t index = 0;
    std::memcpy(&index, &*(at + 5), 8);
    if (index < 5) {
      v_index = std::size_t(at - full.begin()) + 5;
      break;
    }
  }
  // The tree's root: its buffer count 1, its background 0, no tiles, a few children.
  std::size_t background = 0;
  for (std::size_t at = 0; at + 16 <= full.size() && background == 0; ++at) {
    std::uint32_t root[4];
    std::memcpy(root, full.data() + at, sizeof root);
    if (root[0] == 1 && root[1] == 0 && root[2] == 0 && root[3] > 0 && root[3] < 10) {
      background = at + 4;
    }
  }
  ASSERT_NE(background, 0u);
  for (const change& c :
       {change{header + 10, std::uint8_t(points - 1), "in the leaf at ("},
        change{background, 1, "its tree's background is 1, not 0"},
        change{background + 3, 0x80, "its tree's background is 2147483648, not 0"},
        change{header + 10, std::uint8_t(points + 1), "in the leaf at ("},
        change{v_index + 1, 0xff, "attribute \"v\" has no type (index 65282 of 5)"}}) {
    SCOPED_TRACE(c.at);
    bytes damaged = full;
    damaged[c.at] = c.value;
    write_file(dir / "damaged.vdb", damaged);
    const tool_result r =
        run_zykconvert(dir, {(dir / "damaged.vdb").string(), (dir / "out.zyk").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.err.rfind("zykconvert: " + (dir / "damaged.vdb").string() + ": damaged points grid: ", 0),
        0u)
        << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.zyk"));
  }
}

// Two leaves of 40 points, with an attribute "w" of 4 floats a point: 640 bytes an array, one
// page of 1280 bytes for the two. Written by OpenVDB, blosc-compressed or not at all.
bytes two_page_arrays_file(const fs::path& path, std::uint32_t compression) {
  using namespace openvdb;
  using namespace openvdb::points;
  openvdb::initialize();
  std::vector<Vec3f> positions;
  for (float corner : {0.0f, 96.0f}) {  // voxels 0 to 7 from the corner: one leaf
    for (int i = 0; i < 40; ++i) positions.emplace_back(corner + i % 8, corner + i / 8, corner);
  }
  const math::Transform::Ptr transform = math::Transform::createLinearTransform(1.0);
  const PointAttributeVector<Vec3f> wrapper(positions);
  const auto index = tools::createPointIndexGrid<tools::PointIndexGrid>(wrapper, *transform);
  const auto grid = createPointDataGrid<NullCodec, PointDataGrid>(*index, wrapper, *transform);
  appendAttribute<float>(grid->tree(), "w", 0.0f, /*stride=*/4);
  for (auto leaf = grid->tree().beginLeaf(); leaf; ++leaf) {
    EXPECT_EQ(leaf->pointCount(), 40u);
    AttributeWriteHandle<float> w(leaf->attributeArray("w"));
    for (Index i = 0; i < w.size() * 4; ++i) w.set(i / 4, i % 4, float(i % 10));
  }
  io::File file(path.string());
  file.setCompression(compression);
  file.write({grid});
  return read_file(path);
}

std::uint32_t int_at(const bytes& file, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, file.data() + at, 4);
  return v;
}

// Where the second leaf's header of "w" is: its byte count (6 + 640), flags, 40 points,
// stride 4.
std::size_t second_w_header(const bytes& file) {
  int seen = 0;
  for (std::size_t at = 0; at + 18 <= file.size(); ++at) {
    if (int_at(file, at) == 646 && int_at(file, at + 4) == 0 && int_at(file, at + 10) == 40 &&
        int_at(file, at + 14) == 4 && ++seen == 2) {
      return at;
    }
  }
  return std::string::npos;
}

// Where the header of the page of "w" is: a compressed size under 1280, then 1280.
std::size_t w_page_header(const bytes& file) {
  for (std::size_t at = 0; at + 8 <= file.size(); ++at) {
    const auto compressed = static_cast<std::int32_t>(int_at(file, at));
    if (compressed > 0 && compressed < 1280 && int_at(file, at + 4) == 1280) return at;
  }
  return std::string::npos;
}

// Where the blosc block of the page of "w" is: format version 2, then 1280 bytes expanded.
std::size_t w_blosc_block(const bytes& file) {
  for (std::size_t at = 0; at + 16 <= file.size(); ++at) {
    if (file[at] == 2 && file[at + 1] == 1 && int_at(file, at + 4) == 1280) return at;
  }
  return std::string::npos;
}

// Where the tree's topology starts: its buffer count 1, background 0, no root tiles, one
// root child at (0, 0, 0). That child's values follow its two masks of 4096 bytes and a flag
// byte.
std::size_t tree_root(const bytes& file) {
  const std::uint32_t start[7] = {1, 0, 0, 1, 0, 0, 0};
  for (std::size_t at = 0; at + sizeof start <= file.size(); ++at) {
    if (std::memcmp(file.data() + at, start, sizeof start) == 0) return at;
  }
  return std::string::npos;
}
constexpr std::size_t root_background = 4;
constexpr std::size_t root_tile_count = 8;
constexpr std::size_t top_node_values = 28 + 8192 + 1;
// Stored in place (no compression), the top node's 32768 values, then the node below it
// (its two masks of 512 bytes, a flag byte, its 4096 values). The first entry of each holds
// the child; the second is a tile.
constexpr std::size_t top_node_tile = top_node_values + 4;
constexpr std::size_t lower_node_tile = top_node_values + 4 * 32768 + 1024 + 1 + 4;

// Byte counts and page headers that disagree with the arrays, a damaged blosc block, and a
// node's values longer than the node: OpenVDB's own reader aborted or crashed on most. Each is one
// line naming the file, exit status 1 and no output.
TEST(VdbInput, DamagedPagesAreOneError) {
  const fs::path dir = scratch_dir();
  const std::uint32_t blosc = openvdb::io::COMPRESS_BLOSC | openvdb::io::COMPRESS_ACTIVE_MASK;
  struct damage {
    const char* name;
    std::uint32_t compression;
    std::function<std::size_t(const bytes&)> find;
    std::size_t offset;  // from what find() gives
    std::uint64_t value;
    std::size_t width;  // bytes of `value` written there
    std::string message;
  };
  const std::vector<damage> cases = {
      {"an array's byte count 16 more", blosc, second_w_header, 0, 662, 4,
       "in the leaf at (96, 96, 96), attribute \"w\": 656 bytes stored where its 160 values "
       "take 640"},
      {"the page 16 bytes short", blosc, w_page_header, 4, 1264, 4,
       "in the leaf at (96, 96, 96), attribute \"w\": its 640 bytes run past the end of its "
       "page (624 bytes left of 1264)"},
      {"the page 16 bytes long", blosc, w_page_header, 4, 1296, 4,
       "attribute \"w\": its last page holds 1296 bytes where its arrays take 1280"},
      {"the page's compressed size past the file", blosc, w_page_header, 0, 0x7fffffff, 4,
       "attribute \"w\": a page of 2147483647 stored bytes, more than the rest of the file"},
      {"the blosc block's size", blosc, w_blosc_block, 4, 1296, 4, "attribute \"w\", a page: its "},
      {"the blosc block's compressed size", blosc, w_blosc_block, 12, 0x10000000, 4,
       "attribute \"w\", a page: its "},
      // Without blosc each array is stored in place, after a flag byte.
      {"an array in place, its byte count 16 more", openvdb::io::COMPRESS_NONE, second_w_header, 0,
       662, 4,
       "in the leaf at (96, 96, 96), attribute \"w\": 656 bytes stored where its 160 values "
       "take 640"},
      // OpenVDB spun for minutes reading that many tiles past the end of the file.
      {"the root's tile count", blosc, tree_root, root_tile_count, 0xff000000, 4,
       "its tree's root has 4278190080 tiles and 1 children, more than the rest of the file "
       "holds"},
      // Raw values (a length of -4096) where the node keeps none (it has no active tiles).
      {"a node's values past the node", blosc, tree_root, top_node_values,
       std::uint64_t(std::int64_t{-4096}), 8,
       "a node of its tree holds 4096 bytes of values where it takes 0"},
      // A points tree's values are point offsets: OpenVDB asserted when it made a leaf of a
      // background other than 0, and accepted it where asserts are compiled out.
      {"the background", blosc, tree_root, root_background, 7, 4,
       "its tree's background is 7, not 0"},
      // One root tile and no child: the tile is the child's origin, then its first mask word.
      {"a root tile", blosc, tree_root, root_tile_count, 1, 8,
       "a tile of its tree at (0, 0, 0) is 1, not 0"},
      {"a tile of the top node", openvdb::io::COMPRESS_NONE, tree_root, top_node_tile, 5, 4,
       "a tile of its tree at (0, 0, 128) is 5, not 0"},
      {"a tile of the node below", openvdb::io::COMPRESS_NONE, tree_root, lower_node_tile, 0x10000,
       4, "a tile of its tree at (0, 0, 8) is 65536, not 0"},
  };
  for (const damage& c : cases) {
    SCOPED_TRACE(c.name);
    bytes file = two_page_arrays_file(dir / "full.vdb", c.compression);
    ASSERT_EQ(run_zykconvert(dir, {(dir / "full.vdb").string(), (dir / "out.zyk").string()}).status,
              0);
    const std::size_t at = c.find(file);
    ASSERT_NE(at, std::string::npos);
    std::memcpy(file.data() + at + c.offset, &c.value, c.width);
    const fs::path in = dir / "damaged.vdb";
    write_file(in, file);
    fs::remove(dir / "out.zyk");
    const tool_result r = run_zykconvert(dir, {in.string(), (dir / "out.zyk").string()});
    EXPECT_EQ(r.status, 1);
    const std::string start = "zykconvert: " + in.string() + ": damaged points grid: ";
    EXPECT_EQ(r.err.rfind(start + c.message, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.zyk"));
  }
}

// A node's value where it holds a child is not the tree's: OpenVDB sets the child there.
TEST(VdbInput, AValueUnderAChildIsNoTile) {
  const fs::path dir = scratch_dir();
  bytes file = two_page_arrays_file(dir / "full.vdb", openvdb::io::COMPRESS_NONE);
  const std::size_t at = tree_root(file);
  ASSERT_NE(at, std::string::npos);
  for (std::size_t child : {top_node_values, lower_node_tile - 4}) {
    const std::uint32_t value = 9;
    std::memcpy(file.data() + at + child, &value, 4);
  }
  write_file(dir / "under_child.vdb", file);
  const tool_result r =
      run_zykconvert(dir, {(dir / "under_child.vdb").string(), (dir / "out.zyk").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// One changed byte makes the grid's name 4 GiB long: refused before OpenVDB allocates it.
// (Outside AddressSanitizer, the run is also held to 2 GiB of address space.)
TEST(VdbInput, ALengthPastTheFileIsRefusedWithoutTheMemory) {
  const fs::path dir = scratch_dir();
  write_export(dir / "in.zyk", 60);
  ASSERT_EQ(run_zykconvert(dir, {(dir / "in.zyk").string(), (dir / "full.vdb").string()}).status,
            0);
  bytes file = read_file(dir / "full.vdb");
  const std::string name_field("\x06\x00\x00\x00points", 10);
  const auto found = std::search(file.begin(), file.end(), name_field.begin(), name_field.end());
  ASSERT_NE(found, file.end());
  found[3] = 0xff;  // 0xff000006 bytes
  write_file(dir / "long.vdb", file);
  std::vector<std::string> argv = {"/bin/sh",
                                   "-c",
                                   "exec \"$0\" \"$@\"",
                                   ZYKCONVERT_PATH,
                                   (dir / "long.vdb").string(),
                                   (dir / "out.zyk").string()};
#if !defined(__SANITIZE_ADDRESS__)
  argv[2] = "ulimit -v 2097152; " + argv[2];
#endif
  const tool_result r = run_tool(argv, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykconvert: " + (dir / "long.vdb").string() +
                       ": damaged: reading it would take more than " +
                       std::to_string(std::uint64_t{64} + file.size() * 1100 / 1048576) +
                       " MiB, more than a file of " + std::to_string(file.size()) +
                       " bytes can hold\n");
  EXPECT_FALSE(fs::exists(dir / "out.zyk"));
}

// Names and kinds from elsewhere: "v" is Velocity, so an attribute "Velocity" beside it is
// read as Velocity_2, and a float "Position" beside P as Position_2, each with a warning; a
// group is a uint8 channel of 0 and 1; a string attribute is left out as a string.
TEST(VdbInput, NameClashesGroupsAndStrings) {
  using namespace openvdb;
  using namespace openvdb::points;
  openvdb::initialize();
  const fs::path dir = scratch_dir();
  const std::vector<Vec3f> positions = {{1, 1, 1}, {2, 1, 1}, {3, 1, 1}};
  const math::Transform::Ptr transform = math::Transform::createLinearTransform(1.0);
  const PointAttributeVector<Vec3f> wrapper(positions);
  const auto index = tools::createPointIndexGrid<tools::PointIndexGrid>(wrapper, *transform);
  const auto grid = createPointDataGrid<NullCodec, PointDataGrid>(*index, wrapper, *transform);
  PointDataTree& tree = grid->tree();
  const std::vector<float> x = {1, 2, 3};
  const std::vector<float> velocity = {10, 20, 30};
  const std::vector<Vec3f> v = {{4, 4, 4}, {5, 5, 5}, {6, 6, 6}};
  appendAttribute<float>(tree, "Velocity");
  populateAttribute(tree, index->tree(), "Velocity", PointAttributeVector<float>(velocity));
  appendAttribute<Vec3f>(tree, "v");
  populateAttribute(tree, index->tree(), "v", PointAttributeVector<Vec3f>(v));
  appendAttribute<float>(tree, "Position");
  populateAttribute(tree, index->tree(), "Position", PointAttributeVector<float>(x));
  appendAttribute(tree, "name", StringAttributeArray::attributeType());
  appendGroup(tree, "selected");
  setGroup(tree, index->tree(), std::vector<short>{1, 0, 1}, "selected");
  io::File((dir / "in.vdb").string()).write({grid});

  const tool_result r =
      run_zykconvert(dir, {(dir / "in.vdb").string(), (dir / "out.zyk").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string in = (dir / "in.vdb").string();
  EXPECT_EQ(r.err, "zykconvert: warning: " + in +
                       ": attribute \"Velocity\" read as channel \"Velocity_2\": \"Velocity\" "
                       "is the channel of attribute \"v\"\n"
                       "zykconvert: warning: " +
                       in +
                       ": attribute \"Position\" read as channel \"Position_2\": \"Position\" "
                       "is the channel of attribute \"P\"\n"
                       "zykconvert: warning: " +
                       in +
                       ": attribute \"name\" left out: it is a string attribute; no ZYK channel "
                       "type holds text\n");
  const zyk_contents result = read_zyk(dir / "out.zyk");
  using namespace zykio::data_types;
  const std::vector<column> table = {{"Position", float32, 3},
                                     {"Velocity_2", float32, 1},
                                     {"Velocity", float32, 3},
                                     {"Position_2", float32, 1},
                                     {"selected", uint8, 1}};
  EXPECT_EQ(result.table, table);
  ASSERT_EQ(result.records.size(), 3u);
  for (const bytes& record : sorted(result.records)) {
    float f[8];
    std::memcpy(f, record.data(), sizeof f);
    const int k = int(f[0]) - 1;
    SCOPED_TRACE(k);
    EXPECT_EQ(f[3], velocity[k]);
    EXPECT_EQ(f[4], v[k][0]);
    EXPECT_EQ(f[7], x[k]);
    EXPECT_EQ(record[32], k == 1 ? 0 : 1);
  }
}

// A uniform attribute takes one value in the file whatever its stride: one of more values a
// point than a channel of the writer's (2^20) is left out with a warning, not made a channel
// that every record must hold.
TEST(VdbInput, AStrideOverTheLimitIsLeftOut) {
  using namespace openvdb;
  using namespace openvdb::points;
  const auto grid = two_leaf_grid();
  appendAttribute<float>(grid->tree(), "wide", 0.0f, /*stride=*/(1u << 20) + 1);
  const fs::path dir = scratch_dir();
  io::File((dir / "in.vdb").string()).write({grid});
  const tool_result r =
      run_zykconvert(dir, {(dir / "in.vdb").string(), (dir / "out.zyk").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "zykconvert: warning: " + (dir / "in.vdb").string() +
                       ": attribute \"wide\" left out: its points have 1048577 values each; "
                       "zykconvert converts at most 1048576\n");
  EXPECT_EQ(read_zyk(dir / "out.zyk").table.size(), 2u);  // Position and w
}

// OpenVDB's own warnings come out as ours: one line with the tool's prefix and the file.
// The tree's buffer count (the 4 bytes after the 120 of the uniform scale map) set to 2.
TEST(VdbInput, OpenVdbsWarningsNameTheFile) {
  const fs::path dir = scratch_dir();
  write_export(dir / "in.zyk", 60);
  ASSERT_EQ(run_zykconvert(dir, {(dir / "in.zyk").string(), (dir / "full.vdb").string()}).status,
            0);
  bytes file = read_file(dir / "full.vdb");
  const std::string map = "UniformScaleMap";
  const auto found = std::search(file.begin(), file.end(), map.begin(), map.end());
  ASSERT_NE(found, file.end());
  const std::size_t buffer_count = std::size_t(found - file.begin()) + map.size() + 120;
  std::uint32_t count = 0;
  std::memcpy(&count, file.data() + buffer_count, 4);
  ASSERT_EQ(count, 1u);
  file[buffer_count] = 2;
  write_file(dir / "buffers.vdb", file);
  const tool_result r =
      run_zykconvert(dir, {(dir / "buffers.vdb").string(), (dir / "out.zyk").string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "zykconvert: warning: " + (dir / "buffers.vdb").string() +
                       ": multi-buffer trees are no longer supported (OpenVDB)\n");
  EXPECT_EQ(read_zyk(dir / "out.zyk").records.size(), 60u);
}

TEST(VdbInput, AFileWithoutPointsIsRefused) {
  openvdb::initialize();
  const fs::path dir = scratch_dir();
  const auto density = openvdb::FloatGrid::create();
  density->tree().setValue(openvdb::Coord(1, 2, 3), 1.0f);
  openvdb::io::File((dir / "fog.vdb").string()).write({density});
  const tool_result r =
      run_zykconvert(dir, {(dir / "fog.vdb").string(), (dir / "out.zyk").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykconvert: " + (dir / "fog.vdb").string() + ": no points grid in the file\n");
  EXPECT_FALSE(fs::exists(dir / "out.zyk"));
}

// The checked read knows the layout of files up to its OpenVDB's version: a newer file is
// one line, before OpenVDB reads it with today's layout.
TEST(VdbInput, AFileOfANewerOpenVdbIsRefused) {
  const fs::path dir = scratch_dir();
  write_export(dir / "in.zyk", 60);
  ASSERT_EQ(run_zykconvert(dir, {(dir / "in.zyk").string(), (dir / "full.vdb").string()}).status,
            0);
  bytes file = read_file(dir / "full.vdb");
  ASSERT_EQ(int_at(file, 8), openvdb::OPENVDB_FILE_VERSION);  // after the 8-byte magic number
  const std::uint32_t newer = openvdb::OPENVDB_FILE_VERSION + 1;
  std::memcpy(file.data() + 8, &newer, 4);
  write_file(dir / "newer.vdb", file);
  const tool_result r =
      run_zykconvert(dir, {(dir / "newer.vdb").string(), (dir / "out.zyk").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykconvert: " + (dir / "newer.vdb").string() +
                       ": written by a newer OpenVDB (file format version " +
                       std::to_string(newer) + "; this zykconvert reads up to " +
                       std::to_string(openvdb::OPENVDB_FILE_VERSION) + ")\n");
  EXPECT_FALSE(fs::exists(dir / "out.zyk"));
}

}  // namespace
