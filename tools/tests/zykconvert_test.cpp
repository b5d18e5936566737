// Runs the built zykconvert on small files: round trips through VDB and PLY for the export's
// channels and every type, PLY inputs in each encoding, positions kept bit for bit, and the
// failures a user meets.
#include <zykio/zyk_ofstream.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "zykconvert_support.hpp"
#include "zykio/tests/zyk_export_record.hpp"

namespace fs = std::filesystem;
using namespace zyk_test;
using zykio::data_types::enum_t;

namespace {

#if defined(_WIN32)
// Tests use this to leave out what Windows cannot do: a double quote in a file name, and the
// pseudo-terminal runs.
constexpr bool on_windows = true;
#else
constexpr bool on_windows = false;
#endif

// Copying the memory of the float keeps its exact bits, so -0.0 and 0.0 give different bytes
// although they compare equal as numbers.
bytes float_bytes(float value) {
  bytes out(4);
  std::memcpy(out.data(), &value, 4);
  return out;
}

// Positions spread over [-100, 100) with every mantissa bit in use, plus the awkward ones:
// both zeros, a tiny normal float, a value halfway between voxels of any power-of-two size.
std::vector<bytes> positions(std::size_t count, std::mt19937& random) {
  const float special[] = {0.0f, -0.0f, 1e-30f, -3.5f, 0.5f, 99.999f, 1.0f / 3.0f, -0.0625f};
  std::uniform_real_distribution<float> spread(-100.0f, 100.0f);
  std::vector<bytes> out;
  // The first eight points take their coordinates from the special values, shifted by one for each
  // axis, so each special value appears once as x, once as y and once as z. Point 7, for example,
  // is (-0.0625, 0.0, -0.0). Later points are random, so a count under 8 leaves some of these
  // combinations out.
  for (std::size_t i = 0; i < count; ++i) {
    bytes p;
    for (int a = 0; a < 3; ++a) {
      const float v =
          i < std::size(special) ? special[(i + a) % std::size(special)] : spread(random);
      const bytes b = float_bytes(v);
      p.insert(p.end(), b.begin(), b.end());
    }
    out.push_back(p);
  }
  return out;
}

// A file of `count` records: Position float32[3] and channels A1, A3, A7 of `type` with
// random bytes (every bit pattern, NaN payloads included); a float16 A1 runs through all
// 65536 patterns.
zyk_contents every_value_file(enum_t type, std::size_t count) {
  // The fixed seed makes a failure repeatable; adding the type code gives each type its own data.
  std::mt19937 random(1234 + type);
  zyk_contents contents;
  contents.table = {{"Position", zykio::data_types::float32, 3},
                    {"A1", type, 1},
                    {"A3", type, 3},
                    {"A7", type, 7}};
  // A record is the 12 bytes of Position followed by 1 + 3 + 7 = 11 elements of the type, with no
  // padding between them. That is where the 11 in the loop below comes from.
  const std::size_t element = zykio::data_types::sizes[type];
  const std::vector<bytes> p = positions(count, random);
  for (std::size_t i = 0; i < count; ++i) {
    bytes r = p[i];
    for (std::size_t k = 0; k < 11 * element; ++k)
      r.push_back(static_cast<unsigned char>(random()));
    if (type == zykio::data_types::float16) {
      // Byte 12 is the first after Position, so bytes 12 and 13 are A1, low byte first: record
      // 0x3C01 stores 01 3C. All patterns are covered only when count is at least 65536.
      r[12] = static_cast<unsigned char>(i);
      r[13] = static_cast<unsigned char>(i >> 8);
    }
    contents.records.push_back(r);
  }
  return contents;
}

// The export's five channels written as the export writes them.
zyk_contents export_file(const fs::path& path, std::size_t count) {
  std::mt19937 random(99);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_real_distribution<float> speed(-10.0f, 10.0f);
  zyk_test::export_record r;
  zykio::zyk_ofstream out;
  r.bind_to(out);
  out.open(path.string());
  const std::vector<bytes> p = positions(count, random);
  for (std::size_t i = 0; i < count; ++i) {
    std::memcpy(r.position, p[i].data(), 12);
    for (int a = 0; a < 3; ++a) {
      r.color[a] = unit(random);
      r.velocity[a] = speed(random);
    }
    r.density = i == 3 ? std::numeric_limits<double>::quiet_NaN() : unit(random);
    r.id = static_cast<std::uint16_t>(i);
    out.write_next_particle();
  }
  out.close();
  return read_zyk(path);
}

// --------------------------------------------------------------------------------------
// Round trips.

struct round_trip_case {
  const char* format;  // "vdb" or "ply"
  enum_t type;
  bool refused;  // the format has no exact type for it
  bool ascii;    // PLY written with --ascii
};

void PrintTo(const round_trip_case& c, std::ostream* os) {
  *os << c.format << (c.ascii ? " ascii " : " ") << zykio::data_types::names[c.type];
}

std::string case_name(const testing::TestParamInfo<round_trip_case>& info) {
  return std::string(info.param.format) + (info.param.ascii ? "_ascii_" : "_") +
         zykio::data_types::names[info.param.type];
}

std::vector<round_trip_case> round_trip_cases() {
  std::vector<round_trip_case> cases;
  for (const char* format : {"vdb", "ply", "ply ascii"}) {
    if (std::string(format) == "vdb" && !has_vdb) continue;
    const bool ascii = std::string(format) == "ply ascii";
    for (int t = 0; t < zykio::data_types::type_count; ++t) {
      const auto type = static_cast<enum_t>(t);
      const bool refused = std::string(format) == "vdb" ? type == zykio::data_types::uint64
                                                        : type == zykio::data_types::int64 ||
                                                              type == zykio::data_types::uint64;
      cases.push_back({ascii ? "ply" : format, type, refused, ascii});
    }
  }
  return cases;
}

class EveryTypeRoundTrip : public testing::TestWithParam<round_trip_case> {};

// ZYK -> format -> ZYK gives the same table and records: the same records in the same order
// through PLY (binary and ASCII: every bit pattern, NaN payloads included, as text), the same
// records as a set through VDB. Types with no exact target are refused with the channel and
// the type named, and no output is left.
TEST_P(EveryTypeRoundTrip, KeepsTableAndRecords) {
  const round_trip_case& c = GetParam();
  const fs::path dir = scratch_dir();
  const zyk_contents original = every_value_file(c.type, 65536);
  write_zyk(dir / "in.zyk", original);
  const std::string middle = (dir / (std::string("mid.") + c.format)).string();

  std::vector<std::string> args = {(dir / "in.zyk").string(), middle};
  if (c.ascii) args.insert(args.begin(), "--ascii");
  const tool_result there = run_zykconvert(dir, args);
  if (c.refused) {
    EXPECT_EQ(there.status, 1);
    EXPECT_NE(there.err.find("channel \"A1\""), std::string::npos) << there.err;
    EXPECT_NE(there.err.find(zykio::data_types::names[c.type]), std::string::npos) << there.err;
    EXPECT_EQ(std::count(there.err.begin(), there.err.end(), '\n'), 1) << there.err;
    EXPECT_FALSE(fs::exists(middle));
    return;
  }
  ASSERT_EQ(there.status, 0) << there.err;
  EXPECT_EQ(there.err, "");
  const bytes file = read_file(middle);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 16) == "ply\nformat ascii", c.ascii);
  const tool_result back = run_zykconvert(dir, {middle, (dir / "back.zyk").string()});
  ASSERT_EQ(back.status, 0) << back.err;

  const zyk_contents result = read_zyk(dir / "back.zyk");
  EXPECT_EQ(result.table, original.table);
  ASSERT_EQ(result.records.size(), original.records.size());
  if (std::string(c.format) == "ply") {
    EXPECT_TRUE(result.records == original.records);
  } else {
    EXPECT_TRUE(sorted(result.records) == sorted(original.records));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryTypeRoundTrip, testing::ValuesIn(round_trip_cases()),
                         case_name);

class ExportRoundTrip : public testing::TestWithParam<const char*> {};

TEST_P(ExportRoundTrip, KeepsTheExportsChannels) {
  const fs::path dir = scratch_dir();
  // Unlike the tables made by every_value_file, this one mixes several types in one record and
  // comes from the library's own writer.
  const zyk_contents original = export_file(dir / "in.zyk", 20000);
  const std::string middle = (dir / (std::string("mid.") + GetParam())).string();
  ASSERT_EQ(run_zykconvert(dir, {(dir / "in.zyk").string(), middle}).status, 0);
  const tool_result back = run_zykconvert(dir, {middle, (dir / "back.zyk").string()});
  ASSERT_EQ(back.status, 0) << back.err;
  const zyk_contents result = read_zyk(dir / "back.zyk");
  EXPECT_EQ(result.table, original.table);
  if (std::string(GetParam()) == "ply") {
    EXPECT_TRUE(result.records == original.records);
    // On one thread, the export's writer: the same records give the same file.
    ASSERT_EQ(run_zykconvert(dir, {"--threads", "1", middle, (dir / "one.zyk").string()}).status,
              0);
    // The whole files are compared, header and compressed body included, which asks for more than
    // equal records.
    EXPECT_EQ(read_file(dir / "one.zyk"), read_file(dir / "in.zyk"));
  } else {
    // Both "vdb" and "zyk" take this branch, so for them the records are compared without regard
    // to order.
    EXPECT_TRUE(sorted(result.records) == sorted(original.records));
  }
}

// With "zyk" in the middle, both steps read and write ZYK, which tries the tool without any change
// of format.
std::vector<const char*> export_formats() {
  if (!has_vdb) return {"ply", "zyk"};
  return {"vdb", "ply", "zyk"};
}

INSTANTIATE_TEST_SUITE_P(Formats, ExportRoundTrip, testing::ValuesIn(export_formats()),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

// --------------------------------------------------------------------------------------
// Positions through VDB.

struct position_case {
  const char* name;
  // A flat list, three numbers to a point; the test turns each group of three into one record.
  std::vector<float> coordinates;  // x y z of each point
  // These go before the file names on the command line.
  std::vector<std::string> options;
  bool exact;  // false: the conversion must stop
};

void PrintTo(const position_case& c, std::ostream* os) {
  *os << c.name;
}

std::string position_case_name(const testing::TestParamInfo<position_case>& info) {
  return info.param.name;
}

// This is 2^-149, the smallest float above zero. Dividing it by a voxel size above 1 gives a
// number that a float cannot hold.
const float smallest_subnormal = std::numeric_limits<float>::denorm_min();

std::vector<position_case> position_cases() {
  // Two cases fail because of the voxel size. At size 4 the smallest subnormal, 2^-149, becomes
  // 2^-151 in voxel units, below what a float can hold. At size 0.0001 the coordinate 1e9 becomes
  // voxel 1e13, far beyond a 32-bit voxel index. Infinity and NaN have no voxel at any size.
  return {
      {"NoPoints", {}, {}, true},
      {"HalfwayBetweenVoxels", {0.5f, 1.5f, -0.5f, 2.5f, -1.5f, 0.25f}, {}, true},
      {"SignedZeros", {-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 5.0f}, {}, true},
      {"SubnormalsAtVoxelSizeOne",
       {smallest_subnormal, -smallest_subnormal, 1e-39f, 0, 0, 0},
       {},
       true},
      {"FarAndNear", {1e9f, -3e8f, 7.0f, 1e-20f, 2.0f, -1e9f}, {}, true},
      {"UserVoxelSizeRounded",
       {0.1f, 0.2f, 0.3f, 1.7f, -2.9f, 3.3f},
       {"--voxel-size", "0.3"},
       true},
      {"UserVoxelSizeLarge", {0.1f, 0.2f, 0.3f, 1.7f, -2.9f, 3.3f}, {"--voxel-size", "1000"}, true},
      {"SubnormalInACoarseVoxel",
       {smallest_subnormal, 0, 0, 1, 1, 1},
       {"--voxel-size", "4"},
       false},
      {"VoxelSizeTooFine", {1e9f, 0, 0, 0, 0, 0}, {"--voxel-size", "0.0001"}, false},
      {"NotFinite", {std::numeric_limits<float>::infinity(), 0, 0, 0, 0, 0}, {}, false},
      {"NaN", {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 0, 0}, {}, false},
  };
}

class VdbPositions : public testing::TestWithParam<position_case> {};

TEST_P(VdbPositions, ComeBackBitForBitOrStop) {
  if (!has_vdb) GTEST_SKIP() << no_vdb;
  const position_case& c = GetParam();
  const fs::path dir = scratch_dir();
  zyk_contents original;
  original.table = {{"Position", zykio::data_types::float32, 3}};
  // Whole groups of three are taken. The empty list of NoPoints gives no records, and the file is
  // still written with its table.
  for (std::size_t i = 0; i + 3 <= c.coordinates.size(); i += 3) {
    bytes r;
    for (int a = 0; a < 3; ++a) {
      const bytes b = float_bytes(c.coordinates[i + a]);
      r.insert(r.end(), b.begin(), b.end());
    }
    original.records.push_back(r);
  }
  write_zyk(dir / "in.zyk", original);
  // The options of the case come first and the two paths are added after them, input before
  // output.
  std::vector<std::string> args = c.options;
  args.push_back((dir / "in.zyk").string());
  args.push_back((dir / "mid.vdb").string());
  const tool_result there = run_zykconvert(dir, args);
  if (!c.exact) {
    EXPECT_EQ(there.status, 1);
    // The message names the output, since the input is a valid ZYK file and it is writing the VDB
    // that cannot be done exactly.
    EXPECT_NE(there.err.find("mid.vdb: "), std::string::npos) << there.err;
    EXPECT_FALSE(fs::exists(dir / "mid.vdb"));
    return;
  }
  ASSERT_EQ(there.status, 0) << there.err;
  ASSERT_EQ(run_zykconvert(dir, {(dir / "mid.vdb").string(), (dir / "back.zyk").string()}).status,
            0);
  // The comparison is by bytes, so a -0.0 that came back as 0.0 would fail although the two are
  // equal as numbers.
  EXPECT_TRUE(sorted(read_zyk(dir / "back.zyk").records) == sorted(original.records));
}

INSTANTIATE_TEST_SUITE_P(Cases, VdbPositions, testing::ValuesIn(position_cases()),
                         position_case_name);

// --------------------------------------------------------------------------------------
// PLY inputs from other writers.

// One property of a hand-made PLY file.
struct ply_column {
  std::string type;  // char uchar short ushort int uint float double, or uint8, float32
  std::string name;
};

// The one-, two- and eight-byte types are listed and the rest, int, uint, float and float32, take
// 4 bytes. A new type name of another size needs its own line here.
std::size_t ply_size(const std::string& type) {
  if (type == "char" || type == "uchar" || type == "uint8") return 1;
  if (type == "short" || type == "ushort") return 2;
  if (type == "double") return 8;
  return 4;
}

// The value as the bytes of its PLY type, little-endian.
bytes ply_bytes(const std::string& type, double v) {
  // The buffer gets the size from ply_size and one of the lines below fills it, so both functions
  // must agree on each type. A value has to fit its type, as converting one out of range is
  // undefined.
  bytes out(ply_size(type));
  // The number of bytes copied follows from the type the value is cast to; the cast, not the type
  // name, decides how much is written.
  auto put = [&out](auto x) { std::memcpy(out.data(), &x, sizeof x); };
  if (type == "char") put(static_cast<std::int8_t>(v));
  if (type == "uchar" || type == "uint8") put(static_cast<std::uint8_t>(v));
  if (type == "short") put(static_cast<std::int16_t>(v));
  if (type == "ushort") put(static_cast<std::uint16_t>(v));
  if (type == "int") put(static_cast<std::int32_t>(v));
  if (type == "uint") put(static_cast<std::uint32_t>(v));
  if (type == "float" || type == "float32") put(static_cast<float>(v));
  if (type == "double") put(v);
  return out;
}

// A PLY file in `format` with a face element before the vertices (and one after), a list
// property among the vertex properties, and the given vertex rows.
bytes foreign_ply(const std::string& format, const std::vector<ply_column>& columns,
                  const std::vector<std::vector<double>>& rows) {
  std::string header = "ply\nformat " + format + " 1.0\ncomment from elsewhere\n";
  // The faces come first and contain a list, so their rows differ in length. The reader has to
  // walk through them to find the first vertex.
  header += "element face 2\nproperty list uchar int vertex_indices\nproperty uchar flags\n";
  header += "element vertex " + std::to_string(rows.size()) + "\n";
  for (const ply_column& c : columns) header += "property " + c.type + " " + c.name + "\n";
  // This list ends each vertex row and changes in length from row to row, so a reader that assumes
  // one fixed vertex size goes wrong from the second step on.
  header += "property list uchar float extra\n";
  header += "element edge 1\nproperty int a\nend_header\n";
  bytes out(header.begin(), header.end());
  // The bytes are reversed for big-endian, so each call must be given a single number. Passing
  // several at once would reverse their order too.
  auto append = [&out](const bytes& b, bool big) {
    if (big) {
      out.insert(out.end(), b.rbegin(), b.rend());
    } else {
      out.insert(out.end(), b.begin(), b.end());
    }
  };
  const bool ascii = format == "ascii";
  const bool big = format == "binary_big_endian";
  auto text = [&out](const std::string& s) { out.insert(out.end(), s.begin(), s.end()); };
  // Faces: (3: 0 1 2, flags 7), (0 items, flags 1).
  if (ascii) {
    text("3 0 1 2 7\n0 1\n");
  } else {
    // The counts and flags are single bytes and need no swapping. The first face takes 1 + 12 + 1
    // = 14 bytes and the second 2, so the vertices begin 16 bytes after the header.
    out.push_back(3);
    for (int i : {0, 1, 2}) append(ply_bytes("int", i), big);
    out.push_back(7);
    out.push_back(0);
    out.push_back(1);
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (ascii) {
        char number[64];
        // 17 significant digits bring any finite double back exactly, and whole numbers of this
        // size print without a point: 4294967295 stays "4294967295", which an integer property can
        // read. The space at the end separates the values.
        std::snprintf(number, sizeof number, "%.17g ", rows[r][k]);
        text(number);
      } else {
        append(ply_bytes(columns[k].type, rows[r][k]), big);
      }
    }
    // The list: r % 3 floats.
    if (ascii) {
      text(std::to_string(r % 3));
      for (std::size_t i = 0; i < r % 3; ++i) text(" 0.5");
      text("\n");
    } else {
      // The length of the list is one byte, the same in both byte orders. Row 0 has an empty list,
      // row 1 one float, row 2 two, and then it starts again.
      out.push_back(static_cast<unsigned char>(r % 3));
      for (std::size_t i = 0; i < r % 3; ++i) append(ply_bytes("float", 0.5), big);
    }
  }
  if (ascii) {
    text("42\n");
  } else {
    // The edge after the vertices checks that data following the last vertex is not taken for an
    // error.
    append(ply_bytes("int", 42), big);
  }
  return out;
}

class ForeignPly : public testing::TestWithParam<const char*> {};

// x y z become Position, the usual names of other programs their channels (red green blue
// Color, alpha Opacity, nx ny nz Normal, s t UV); runs of <name>_<suffix> one channel (mixed
// types as float64); other properties (scalar_* too) their own channels of their own types;
// list properties and other elements skipped. Classic and sized type names alike. The same
// vertices give the same file in every encoding.
TEST_P(ForeignPly, GivesChannelsAndValues) {
  const fs::path dir = scratch_dir();
  // The columns stand in the same order as the channels expected further down, so the expected
  // record is simply the columns one after another.
  const std::vector<ply_column> columns = {
      {"float", "x"},      {"float", "y"},         {"float32", "z"},      {"uchar", "red"},
      {"uint8", "green"},  {"uchar", "blue"},      {"uchar", "alpha"},    {"float", "nx"},
      {"float", "ny"},     {"float", "nz"},        {"double", "vel_x"},   {"double", "vel_y"},
      {"double", "vel_z"}, {"float", "scale_0"},   {"int", "scale_1"},    {"short", "label_a"},
      {"ushort", "count"}, {"char", "k"},          {"uint", "big"},       {"float", "s"},
      {"float", "t"},      {"float", "intensity"}, {"float", "scalar_a"}, {"double", "scalar_b"},
  };
  // The rows hold the limits of several types, such as 65535 for ushort, -128 for char and
  // 4294967295 for uint, besides signed zeros and 5e-324, which becomes the smallest double above
  // zero. The 2147483647 of scale_1 is exact in a float64 but not in a float32.
  const std::vector<std::vector<double>> rows = {
      {1.5,  -2.25, 3,    255,   0,    128,          7,    0.1f, 0.2f, -1, 0.1,  -1e300, 3,
       0.75, -7,    -300, 65535, -128, 4294967295.0, 0.25, 0.5,  2,    -3, 1e300},
      {-0.0, 1e-30f, 7,          1,     2, 3,   255, 0, 0, 1, 5e-324, 2,
       0,    -1.5,   2147483647, 32767, 0, 127, 0,   1, 0, 0, 4,      -0.0},
  };
  write_file(dir / "in.ply", foreign_ply(GetParam(), columns, rows));
  const tool_result r =
      run_zykconvert(dir, {(dir / "in.ply").string(), (dir / "out.zyk").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const zyk_contents result = read_zyk(dir / "out.zyk");
  using namespace zykio::data_types;
  // Some names only look like runs. label_a has no neighbour to join and keeps its suffix, and
  // scalar_a and scalar_b stay two channels. scale_0 and scale_1 do form a run, and being float
  // and int they share float64.
  const std::vector<column> expected_table = {
      {"Position", float32, 3}, {"Color", uint8, 3},      {"Opacity", uint8, 1},
      {"Normal", float32, 3},   {"vel", float64, 3},      {"scale", float64, 2},
      {"label_a", int16, 1},    {"count", uint16, 1},     {"k", int8, 1},
      {"big", uint32, 1},       {"UV", float32, 2},       {"intensity", float32, 1},
      {"scalar_a", float32, 1}, {"scalar_b", float64, 1},
  };
  EXPECT_EQ(result.table, expected_table);
  ASSERT_EQ(result.records.size(), rows.size());
  for (std::size_t v = 0; v < rows.size(); ++v) {
    bytes expected;
    for (std::size_t k = 0; k < columns.size(); ++k) {
      // The two scale columns are expected as doubles, whatever type they have in the PLY file;
      // the others keep their own type. The list "extra" has no column here, so any trace of it in
      // a record would make the comparison fail.
      const std::string type = columns[k].name.rfind("scale_", 0) == 0 ? "double" : columns[k].type;
      const bytes b = ply_bytes(type, rows[v][k]);
      expected.insert(expected.end(), b.begin(), b.end());
    }
    EXPECT_EQ(result.records[v], expected) << "vertex " << v;
  }
}

// One test runs on three encodings of the same rows, so a difference between the readers shows up
// as a failure of one of the three.
INSTANTIATE_TEST_SUITE_P(Encodings, ForeignPly,
                         testing::Values("ascii", "binary_little_endian", "binary_big_endian"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

// The writer's header for the export's channels, in the sized type names (float64 as
// "double"), and Color also as bytes for viewers.
TEST(PlyOutput, HeaderAndColorBytes) {
  const fs::path dir = scratch_dir();
  zyk_contents in;
  using namespace zykio::data_types;
  in.table = export_table();
  // Position (1, 2, 3); Color (1.0, 0.5, NaN) as halves; Velocity 0; Density 0.25; ID 7.
  bytes r;
  for (float v : {1.0f, 2.0f, 3.0f}) {
    const bytes b = float_bytes(v);
    r.insert(r.end(), b.begin(), b.end());
  }
  for (std::uint16_t h : {0x3C00, 0x3800, 0x7E00, 0, 0, 0}) {
    r.push_back(static_cast<unsigned char>(h));
    r.push_back(static_cast<unsigned char>(h >> 8));
  }
  const double density = 0.25;
  r.insert(r.end(), reinterpret_cast<const unsigned char*>(&density),
           reinterpret_cast<const unsigned char*>(&density) + 8);
  r.push_back(7);
  r.push_back(0);
  in.records = {r};
  write_zyk(dir / "in.zyk", in);
  ASSERT_EQ(run_zykconvert(dir, {(dir / "in.zyk").string(), (dir / "out.ply").string()}).status, 0);

  const std::string header =
      "ply\nformat binary_little_endian 1.0\ncomment written by zykconvert\n"
      "comment zyk channel Position float32 3\ncomment zyk channel Color float16 3\n"
      "comment zyk channel Velocity float16 3\ncomment zyk channel Density float64 1\n"
      "comment zyk channel ID uint16 1\nelement vertex 1\n"
      "property float32 x\nproperty float32 y\nproperty float32 z\n"
      "property float32 Color_x\nproperty float32 Color_y\nproperty float32 Color_z\n"
      "property uint8 red\nproperty uint8 green\nproperty uint8 blue\n"
      "property float32 Velocity_x\nproperty float32 Velocity_y\nproperty float32 Velocity_z\n"
      "property double Density\nproperty uint16 ID\nend_header\n";
  const bytes file = read_file(dir / "out.ply");
  ASSERT_GE(file.size(), header.size());
  EXPECT_EQ(std::string(file.begin(), file.begin() + header.size()), header);
  ASSERT_EQ(file.size(), header.size() + 12 + 12 + 3 + 12 + 8 + 2);
  const std::size_t rgb = header.size() + 24;
  EXPECT_EQ(file[rgb], 255);
  EXPECT_EQ(file[rgb + 1], 128);  // 0.5 * 255 = 127.5, rounded away from zero
  EXPECT_EQ(file[rgb + 2], 0);    // NaN
}

// --ascii writes each value in the shortest form that reads back: floats as std::to_chars
// writes them shortest, a float16 as the float32 it widens to, NaNs with their payload
// unless it is the default quiet NaN's, integers as integers.
TEST(PlyOutput, AsciiValuesInTheShortestForm) {
  using namespace zykio::data_types;
  struct value_case {
    enum_t type;
    std::uint64_t bits;  // the value's bytes, little-endian
    const char* text;
  };
  const value_case cases[] = {
      {float32, 0x3DCCCCCD, "0.1"},
      {float32, 0x3EAAAAAB, "0.33333334"},
      {float32, 0x4B800000, "16777216"},
      {float32, 0x00000001, "1e-45"},
      {float32, 0x80000000, "-0"},
      {float32, 0x7F7FFFFF, "3.4028235e+38"},
      {float32, 0xFF800000, "-inf"},
      {float32, 0x7FC00000, "nan"},
      {float32, 0xFFC00000, "-nan"},
      {float32, 0x7F800001, "nan(0x1)"},
      {float32, 0xFFC00123, "-nan(0x400123)"},
      {float64, 0x3FB999999999999A, "0.1"},
      {float64, 0x0000000000000001, "5e-324"},
      {float64, 0x7E37E43C8800759C, "1e+300"},
      {float64, 0x7FF8000000000000, "nan"},
      {float64, 0x7FF0000000000001, "nan(0x1)"},
      {float64, 0x7FF0000000000000, "inf"},
      {float16, 0x2E66, "0.099975586"},  // the half nearest 0.1
      {float16, 0x0001, "5.9604645e-08"},
      {float16, 0x7BFF, "65504"},
      {float16, 0xFC00, "-inf"},
      {float16, 0x7E00, "nan"},
      {float16, 0x7C01, "nan(0x2000)"},
      {int8, 0x80, "-128"},
      {uint8, 0xFF, "255"},
      {int16, 0x8000, "-32768"},
      {uint16, 0xFFFF, "65535"},
      {int32, 0x80000000, "-2147483648"},
      {uint32, 0xFFFFFFFF, "4294967295"},
  };
  for (int t = 0; t < type_count; ++t) {
    const auto type = static_cast<enum_t>(t);
    zyk_contents in;
    in.table = {{"Position", float32, 3}, {"k", type, 1}};
    std::vector<std::string> texts;
    for (const value_case& c : cases) {
      if (c.type != type) continue;
      bytes record(12 + sizes[type]);
      std::memcpy(record.data() + 12, &c.bits, std::min<std::size_t>(sizes[type], 8));
      in.records.push_back(record);
      texts.push_back(c.text);
    }
    if (texts.empty()) continue;
    SCOPED_TRACE(names[type]);
    const fs::path dir = scratch_dir();
    write_zyk(dir / "in.zyk", in);
    const tool_result r =
        run_zykconvert(dir, {"--ascii", (dir / "in.zyk").string(), (dir / "out.ply").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const bytes file = read_file(dir / "out.ply");
    const std::string text(file.begin(), file.end());
    std::string lines;
    for (const std::string& value : texts) lines += "0 0 0 " + value + "\n";
    EXPECT_EQ(text.substr(text.find("end_header\n") + 11), lines);
    ASSERT_EQ(run_zykconvert(dir, {(dir / "out.ply").string(), (dir / "back.zyk").string()}).status,
              0);
    const zyk_contents back = read_zyk(dir / "back.zyk");
    EXPECT_EQ(back.table, in.table);
    EXPECT_TRUE(back.records == in.records);
  }
}

// --ascii with a sequence: every frame's PLY is ASCII and reads back to its records.
TEST(PlyOutput, AsciiSequence) {
  const fs::path dir = scratch_dir();
  const zyk_contents frames[] = {export_file(dir / "in.0001.zyk", 30),
                                 export_file(dir / "in.0002.zyk", 40)};
  const tool_result r = run_zykconvert(
      dir, {"--ascii", (dir / "in.####.zyk").string(), (dir / "out.####.ply").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  for (int f = 1; f <= 2; ++f) {
    SCOPED_TRACE(f);
    const std::string ply = (dir / ("out.000" + std::to_string(f) + ".ply")).string();
    const bytes file = read_file(ply);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 21), "ply\nformat ascii 1.0\n");
    ASSERT_EQ(run_zykconvert(dir, {ply, (dir / "back.zyk").string()}).status, 0);
    const zyk_contents back = read_zyk(dir / "back.zyk");
    EXPECT_EQ(back.table, frames[f - 1].table);
    EXPECT_TRUE(back.records == frames[f - 1].records);
  }
}

// The colour rule on the PLY side: a colour other than uint8[3] keeps its own properties
// and gets viewers' red green blue after them (value / 255 for uint8, / 65535 for uint16; an
// alpha not copied); a Color that is no colour gets none. Each reads back as it was.
TEST(PlyOutput, ViewerColoursByTheColourRule) {
  const fs::path dir = scratch_dir();
  using namespace zykio::data_types;
  const struct {
    enum_t type;
    std::int32_t arity;
    bytes color;             // one record's Color
    std::string properties;  // the Color's properties
    bytes viewer;            // the viewers' red green blue; empty for none
  } cases[] = {
      {uint16,
       3,
       {0xFF, 0xFF, 0x00, 0x80, 0x01, 0x01},
       "property uint16 Color_x\nproperty uint16 Color_y\nproperty uint16 Color_z\n"
       "property uint8 red\nproperty uint8 green\nproperty uint8 blue\n",
       {255, 128, 1}},
      {uint8,
       4,
       {10, 20, 30, 40},
       "property uint8 Color_x\nproperty uint8 Color_y\nproperty uint8 Color_z\n"
       "property uint8 Color_w\nproperty uint8 red\nproperty uint8 green\nproperty uint8 blue\n",
       {10, 20, 30}},
      {int16,
       3,
       {1, 0, 2, 0, 3, 0},
       "property int16 Color_x\nproperty int16 Color_y\nproperty int16 Color_z\n",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(names[c.type] + std::string("[") + std::to_string(c.arity) + "]");
    zyk_contents in;
    in.table = {{"Position", float32, 3}, {"Color", c.type, c.arity}};
    bytes r = float_bytes(1.0f);
    for (int k = 0; k < 2; ++k) r.insert(r.end(), r.begin(), r.begin() + 4);
    r.insert(r.end(), c.color.begin(), c.color.end());
    in.records = {r};
    write_zyk(dir / "in.zyk", in);
    ASSERT_EQ(run_zykconvert(dir, {(dir / "in.zyk").string(), (dir / "out.ply").string()}).status,
              0);
    const bytes file = read_file(dir / "out.ply");
    const std::string text(file.begin(), file.end());
    const std::string body_start = "end_header\n";
    const std::size_t body = text.find(body_start) + body_start.size();
    EXPECT_NE(text.find("property float32 z\n" + c.properties + "end_header\n"), std::string::npos)
        << text.substr(0, body);
    EXPECT_EQ(bytes(file.begin() + body + 12 + c.color.size(), file.end()), c.viewer);
    // Back to ZYK: the same table and record.
    ASSERT_EQ(run_zykconvert(dir, {(dir / "out.ply").string(), (dir / "back.zyk").string()}).status,
              0);
    EXPECT_EQ(read_zyk(dir / "back.zyk").table, in.table);
    EXPECT_EQ(read_zyk(dir / "back.zyk").records, in.records);
  }
}

// The header of a PLY file, its table comments taken out.
bytes without_table_comments(const bytes& file) {
  const std::string text(file.begin(), file.end());
  // 11 is the length of "end_header" with its newline, so end is the offset of the first data
  // byte. The file must have such a line.
  const std::size_t end = text.find("end_header\n") + 11;
  std::string plain;
  std::size_t at = 0;
  while (at < end) {
    // Each line is taken with its newline. The header ends in a newline too, so the loop stops
    // exactly at end and never enters the binary data.
    const std::size_t next = text.find('\n', at) + 1;
    const std::string line = text.substr(at, next - at);
    // Only the lines describing the table are dropped; other comments, such as the one naming the
    // writer, stay.
    if (line.rfind("comment zyk channel", 0) != 0) plain += line;
    at = next;
  }
  bytes edited(plain.begin(), plain.end());
  // The data is copied byte for byte, since only the header changes.
  edited.insert(edited.end(), file.begin() + end, file.end());
  return edited;
}

// The "zyk channel" comments restore the table only while they describe the properties;
// without them, Color_x.. is one float32 channel and red green blue (our viewers' copy) are
// left out.
TEST(PlyInput, TableCommentsOnlyWhenTheyFit) {
  const fs::path dir = scratch_dir();
  const zyk_contents original = export_file(dir / "in.zyk", 50);
  ASSERT_EQ(run_zykconvert(dir, {(dir / "in.zyk").string(), (dir / "ours.ply").string()}).status,
            0);
  write_file(dir / "plain.ply", without_table_comments(read_file(dir / "ours.ply")));
  ASSERT_EQ(
      run_zykconvert(dir, {(dir / "plain.ply").string(), (dir / "plain.zyk").string()}).status, 0);
  using namespace zykio::data_types;
  // PLY has no half float, so without the comments Color and Velocity come back as the float32
  // they were stored as. Density and ID have exact PLY types and keep theirs.
  const std::vector<column> plain_table = {{"Position", float32, 3},
                                           {"Color", float32, 3},
                                           {"Velocity", float32, 3},
                                           {"Density", float64, 1},
                                           {"ID", uint16, 1}};
  EXPECT_EQ(read_zyk(dir / "plain.zyk").table, plain_table);
  // And that table goes to PLY again and back unchanged.
  ASSERT_EQ(
      run_zykconvert(dir, {(dir / "plain.zyk").string(), (dir / "again.ply").string()}).status, 0);
  ASSERT_EQ(
      run_zykconvert(dir, {(dir / "again.ply").string(), (dir / "again.zyk").string()}).status, 0);
  // The second trip starts from a table PLY can hold as it is, so the records must match exactly
  // and in order.
  EXPECT_TRUE(read_zyk(dir / "again.zyk").records == read_zyk(dir / "plain.zyk").records);
  EXPECT_EQ(read_zyk(dir / "plain.zyk").records.size(), original.records.size());

  // The 191-byte file of a table comment of a trillion elements: the comment does not fit
  // the properties, and is never expanded.
  const std::string huge =
      "ply\nformat ascii 1.0\ncomment zyk channel Foo float32 1000000000000\nelement vertex 1\n"
      "property float x\nproperty float y\nproperty float z\nend_header\n1 2 3\n";
  // The comment speaks of a channel Foo, while the properties are x, y and z. The comment has to
  // be set aside and the file still read, as the status of 0 and the lone Position channel show.
  write_file(dir / "huge.ply", bytes(huge.begin(), huge.end()));
  const tool_result r =
      run_zykconvert(dir, {(dir / "huge.ply").string(), (dir / "huge.zyk").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_zyk(dir / "huge.zyk").table, (std::vector<column>{{"Position", float32, 3}}));
}

// A table that other programs' names describe comes back the same from a file without the
// table comments, and the PLY holds those names. A table read from a file that lost its
// comments (Color float32[3] beside red green blue channels) goes to PLY again, its own red
// green blue in place of the viewers' copy.
TEST(PlyNames, SameBothWays) {
  using namespace zykio::data_types;
  struct names_case {
    std::vector<column> table;
    const char* properties;  // the header's property lines, in order
  };
  // In the first table each channel has a name that other programs know, so the properties take
  // those names. In the second, Color is written as Color_x and so on, because red, green and blue
  // are channels of their own; the three names appear once, not twice.
  const names_case cases[] = {
      {{{"Position", float32, 3},
        {"Normal", float32, 3},
        {"Color", uint8, 3},
        {"Opacity", uint8, 1},
        {"UV", float32, 2},
        {"intensity", float32, 1},
        {"scalar_a", float64, 1}},
       "property float32 x\nproperty float32 y\nproperty float32 z\n"
       "property float32 nx\nproperty float32 ny\nproperty float32 nz\n"
       "property uint8 red\nproperty uint8 green\nproperty uint8 blue\nproperty uint8 alpha\n"
       "property float32 u\nproperty float32 v\nproperty float32 intensity\n"
       "property double scalar_a\n"},
      {{{"Position", float64, 3},
        {"Color", float32, 3},
        {"red", uint8, 1},
        {"green", uint8, 1},
        {"blue", uint8, 1}},
       "property double x\nproperty double y\nproperty double z\n"
       "property float32 Color_x\nproperty float32 Color_y\nproperty float32 Color_z\n"
       "property uint8 red\nproperty uint8 green\nproperty uint8 blue\n"},
  };
  for (const names_case& c : cases) {
    SCOPED_TRACE(c.properties);
    const fs::path dir = scratch_dir();
    zyk_contents in;
    in.table = c.table;
    std::mt19937 random(5);
    for (int r = 0; r < 20; ++r) {
      bytes record(record_size(c.table));
      // Bytes below 64 keep the sign bit clear and the exponent small, so no float or double is
      // infinite or NaN. The largest float possible is 0x3F3F3F3F, about 0.75.
      for (unsigned char& b : record) b = static_cast<unsigned char>(random() % 64);
      in.records.push_back(record);
    }
    write_zyk(dir / "in.zyk", in);
    const tool_result there =
        run_zykconvert(dir, {(dir / "in.zyk").string(), (dir / "out.ply").string()});
    ASSERT_EQ(there.status, 0) << there.err;
    const bytes file = read_file(dir / "out.ply");
    const std::string text(file.begin(), file.end());
    // The text from the first property line up to end_header is compared as one piece, so names,
    // types and order must all match.
    const std::size_t first = text.find("property ");
    EXPECT_EQ(text.substr(first, text.find("end_header") - first), c.properties);
    write_file(dir / "plain.ply", without_table_comments(file));
    // Both files hold the same data; the second has lost its table comments, so its table has to
    // be worked out from the property names.
    for (const char* ply : {"out.ply", "plain.ply"}) {
      const tool_result back =
          run_zykconvert(dir, {(dir / ply).string(), (dir / "back.zyk").string()});
      ASSERT_EQ(back.status, 0) << back.err;
      const zyk_contents result = read_zyk(dir / "back.zyk");
      // The size of 5 picks out the second table, as the first has 7 channels.
      if (std::string(ply) == "plain.ply" && c.table.size() == 5) {
        // Without comments, red green blue beside Color_x.. are the viewers' copy.
        EXPECT_EQ(result.table, (std::vector<column>{c.table[0], c.table[1]}));
        // Three channels are gone from this result, so its records cannot equal the input's.
        continue;
      }
      EXPECT_EQ(result.table, c.table) << ply;
      EXPECT_TRUE(result.records == in.records) << ply;
    }
  }
}

// Other programs' names for velocity and ids (the well-known channels' table): velocity_x..
// in any order, vx vy vz and velocity_0.. become Velocity, id becomes ID; a longer run of one
// prefix, or a property of the channel's own name beside them, keeps the names as they are.
TEST(PlyNames, OtherProgramsVelocityAndId) {
  using namespace zykio::data_types;
  struct names_case {
    const char* properties;  // after x y z, all float but id (int)
    const char* data;        // their values, after x y z
    std::vector<column> table;
  };
  // Each property's value is its place in the record after Position (1, 2, ...).
  const names_case cases[] = {
      {"velocity_x velocity_z velocity_y id",  // in Open3D's order
       "1 3 2 4",
       {{"Position", float32, 3}, {"Velocity", float32, 3}, {"ID", int32, 1}}},
      {"vx vy vz id",
       "1 2 3 4",
       {{"Position", float32, 3}, {"Velocity", float32, 3}, {"ID", int32, 1}}},
      {"velocity_0 velocity_1 velocity_2",
       "1 2 3",
       {{"Position", float32, 3}, {"Velocity", float32, 3}}},
      {"velocity_0 velocity_1 velocity_2 velocity_3",
       "1 2 3 4",
       {{"Position", float32, 3}, {"velocity", float32, 4}}},
      {"Velocity_x Velocity_y Velocity_z vx vy vz",
       "1 2 3 4 5 6",
       {{"Position", float32, 3},
        {"Velocity", float32, 3},
        {"vx", float32, 1},
        {"vy", float32, 1},
        {"vz", float32, 1}}},
      {"ID id", "1 2", {{"Position", float32, 3}, {"ID", float32, 1}, {"id", int32, 1}}},
  };
  for (const names_case& c : cases) {
    SCOPED_TRACE(c.properties);
    const fs::path dir = scratch_dir();
    std::string file =
        "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
        "property float z\n";
    std::istringstream names(c.properties);
    for (std::string name; names >> name;) {
      file += std::string("property ") + (name == "id" ? "int" : "float") + " " + name + "\n";
    }
    file += std::string("end_header\n0.5 -1 2 ") + c.data + "\n";
    write_file(dir / "in.ply", bytes(file.begin(), file.end()));
    const tool_result r =
        run_zykconvert(dir, {(dir / "in.ply").string(), (dir / "out.zyk").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const zyk_contents result = read_zyk(dir / "out.zyk");
    EXPECT_EQ(result.table, c.table);
    ASSERT_EQ(result.records.size(), 1u);
    bytes expected;
    for (const float p : {0.5f, -1.0f, 2.0f}) {
      const bytes b = float_bytes(p);
      expected.insert(expected.end(), b.begin(), b.end());
    }
    std::int32_t place = 0;
    for (std::size_t k = 1; k < c.table.size(); ++k) {
      for (std::int32_t i = 0; i < c.table[k].arity; ++i) {
        bytes b = float_bytes(static_cast<float>(++place));
        if (c.table[k].type == int32) std::memcpy(b.data(), &place, sizeof place);
        expected.insert(expected.end(), b.begin(), b.end());
      }
    }
    EXPECT_EQ(result.records[0], expected);
  }
}

// A float16 channel whose properties hold other values (a tool rewrote the file with fewer
// digits) is read as float32, the PLY's own type, with one warning naming the property; the
// other channels keep the table's types.
TEST(PlyInput, Float16ChannelThatHoldsOtherValuesFallsBack) {
  const fs::path dir = scratch_dir();
  const zyk_contents original = export_file(dir / "in.zyk", 50);
  ASSERT_EQ(run_zykconvert(dir, {(dir / "in.zyk").string(), (dir / "ours.ply").string()}).status,
            0);
  bytes changed = read_file(dir / "ours.ply");
  const std::string text(changed.begin(), changed.end());
  const std::size_t end = text.find("end_header\n") + 11;
  // 0.1f needs more digits than a half float has: the nearest half is about 0.09998.
  const float not_half = 0.1f;
  const std::size_t vertex = 12 + 12 + 3 + 12 + 8 + 2;
  // A vertex takes 49 bytes. Seven of them lead to vertex 7, then 12 bytes of Position and 4 of
  // Color_x to Color_y, 359 bytes after the header.
  std::memcpy(changed.data() + end + 7 * vertex + 16, &not_half, sizeof not_half);  // Color_y
  write_file(dir / "changed.ply", changed);
  const tool_result r =
      run_zykconvert(dir, {(dir / "changed.ply").string(), (dir / "changed.zyk").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole of standard error is compared, so a second warning, or one for each vertex, would
  // fail the test.
  EXPECT_EQ(r.err, "zykconvert: warning: " + (dir / "changed.ply").string() +
                       ": property \"Color_y\" holds a value that is not a float16 value (vertex "
                       "7): channel \"Color\" read as float32, the PLY's own type, not as the "
                       "float16 of its table comment\n");
  const zyk_contents result = read_zyk(dir / "changed.zyk");
  // Only Color, the second channel, changes its type. Being 12 bytes wide and not 6, it moves what
  // follows: Velocity begins at byte 24 of the new records and at byte 18 of the original ones,
  // which are the offsets compared at the end.
  std::vector<column> table = original.table;
  table[1].type = zykio::data_types::float32;
  EXPECT_EQ(result.table, table);
  ASSERT_EQ(result.records.size(), original.records.size());
  float color_y;
  // Offset 16 holds Color_y here as in the PLY file, because Color is float32 in both.
  std::memcpy(&color_y, result.records[7].data() + 16, sizeof color_y);
  EXPECT_EQ(color_y, not_half);
  // Velocity is still float16, bit for bit.
  EXPECT_TRUE(std::equal(result.records[3].begin() + 24, result.records[3].begin() + 30,
                         original.records[3].begin() + 18));
}

// The writer writes no header the reader refuses: a header past 1 MiB is refused before the
// file is made, naming the file and the widest channel; one that fits reads back.
TEST(PlyOutput, HeaderWithinWhatTheReaderTakes) {
  using namespace zykio::data_types;
  const std::string name(32, 'N');  // the longest channel name
  int refused = 0;
  int written = 0;
  // Each element of the channel needs its own property line, of which "property uint8 " and the
  // name alone take 47 bytes. That makes 1,410,000 bytes for 30000 elements, above the limit of
  // 1,048,576, and 799,000 for 17000, before the suffixes.
  for (const int arity : {17000, 18500, 20000, 30000}) {
    SCOPED_TRACE(arity);
    const fs::path dir = scratch_dir();
    zyk_contents in;
    in.table = {{"Position", float32, 3}, {name, uint8, arity}};
    // One record filled with the byte 7 is enough, since the length of the header depends on the
    // table and not on the data.
    in.records = {bytes(record_size(in.table), 7)};
    write_zyk(dir / "in.zyk", in);
    const tool_result there =
        run_zykconvert(dir, {(dir / "in.zyk").string(), (dir / "out.ply").string()});
    if (there.status != 0) {
      ++refused;
      EXPECT_EQ(there.status, 1);
      EXPECT_EQ(there.err.rfind(
                    "zykconvert: " + (dir / "out.ply").string() + ": the PLY header would be ", 0),
                0u)
          << there.err;
      EXPECT_NE(there.err.find("more than the 1 MiB a PLY header here may be (channel \"" + name +
                               "\" is uint8[" + std::to_string(arity) + "])"),
                std::string::npos)
          << there.err;
      EXPECT_FALSE(fs::exists(dir / "out.ply"));
      continue;
    }
    ++written;
    const tool_result back =
        run_zykconvert(dir, {(dir / "out.ply").string(), (dir / "back.zyk").string()});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(read_zyk(dir / "back.zyk").records == in.records);
  }
  // Where exactly the limit falls is left open, but the widths must lie on both sides of it. If a
  // change of the header moved all of them to one side, these two checks would say so.
  EXPECT_GT(refused, 0);
  EXPECT_GT(written, 0);
}

// An ASCII PLY of x y z (float) and k (of `type`): its data lines start at line 9.
std::string ascii_ply(const std::string& type, const std::string& data) {
  // The number of vertices is the number of newlines plus one, so data must not end with a
  // newline: "1 2 3 4\n0x10 2 3 4" gives 2.
  return "ply\nformat ascii 1.0\nelement vertex " +
         std::to_string(std::count(data.begin(), data.end(), '\n') + 1) +
         "\nproperty float x\nproperty float y\nproperty float z\nproperty " + type +
         " k\nend_header\n" + data + "\n";
}

// ASCII values in the forms PLY writes: signed decimal integers, floats in C decimal
// notation, nan and inf in any case.
TEST(PlyInput, AsciiValuesAsPlyWritesThem) {
  const fs::path dir = scratch_dir();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* text;
    double k;  // as float64; NaN compares as NaN
  } values[] = {
      {"+5", 5},
      {"-0", -0.0},
      {"1.", 1},
      {".5", 0.5},
      {"1e-3", 1e-3},
      {"1E+2", 100},
      {"-2.5e0", -2.5},
      {"nan", NAN},
      {"-NaN", NAN},
      {"inf", inf},
      {"-Inf", -inf},
      {"Infinity", inf},
      {"4.9e-324", 4.9e-324},
      {"nan(1)", NAN},
  };
  std::string data;
  // The newline goes before each row except the first, which leaves none at the end, as ascii_ply
  // requires.
  for (const auto& v : values) data += std::string(data.empty() ? "" : "\n") + "0 0 0 " + v.text;
  const std::string file = ascii_ply("double", data);
  write_file(dir / "in.ply", bytes(file.begin(), file.end()));
  const tool_result r =
      run_zykconvert(dir, {(dir / "in.ply").string(), (dir / "out.zyk").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const zyk_contents result = read_zyk(dir / "out.zyk");
  ASSERT_EQ(result.records.size(), std::size(values));
  for (std::size_t i = 0; i < std::size(values); ++i) {
    SCOPED_TRACE(values[i].text);
    double k;
    // k follows the three floats of Position, so it begins at byte 12.
    std::memcpy(&k, result.records[i].data() + 12, sizeof k);
    // A NaN is unequal to everything, itself included, so it is tested by kind and not by value.
    if (std::isnan(values[i].k)) {
      EXPECT_TRUE(std::isnan(k));
    } else {
      EXPECT_EQ(k, values[i].k);
      // -0.0 == 0.0 is true, so the sign is compared separately; without this the "-0" row would
      // pass with its sign lost.
      EXPECT_EQ(std::signbit(k), std::signbit(values[i].k));
    }
  }
  // The same signs on an integer type, with both ends of its range, -128 and 127. Here "-0" is
  // plain 0.
  const std::string ints = ascii_ply("char", "0 0 0 +5\n0 0 0 -0\n0 0 0 -128\n0 0 0 127");
  write_file(dir / "ints.ply", bytes(ints.begin(), ints.end()));
  ASSERT_EQ(run_zykconvert(dir, {(dir / "ints.ply").string(), (dir / "ints.zyk").string()}).status,
            0);
  const zyk_contents int_result = read_zyk(dir / "ints.zyk");
  ASSERT_EQ(int_result.records.size(), 4u);
  const int expected[] = {5, 0, -128, 127};
  for (std::size_t i = 0; i < 4; ++i) {
    // The byte is read as signed before comparing; as an unsigned char, -128 would appear as 128.
    EXPECT_EQ(static_cast<std::int8_t>(int_result.records[i][12]), expected[i]);
  }
}

// --------------------------------------------------------------------------------------
// Failures: one line naming the file, exit status 1, nothing left behind.

struct failure_case {
  const char* name;
  // The extension of this name decides which reader the contents are given to.
  const char* input_name;
  std::string input;    // file contents
  const char* message;  // part of the error line
};

void PrintTo(const failure_case& c, std::ostream* os) {
  *os << c.name;
}

std::string failure_name(const testing::TestParamInfo<failure_case>& info) {
  return info.param.name;
}

// The count is passed separately from the data, so a case can promise more vertices than it
// delivers.
std::string binary_ply_head(const std::string& count) {
  return "ply\nformat binary_little_endian 1.0\nelement vertex " + count +
         "\nproperty float x\nproperty float y\nproperty float z\nend_header\n";
}

std::vector<failure_case> failure_cases() {
  return {
      {"NotPly", "in.ply", "plx\n", "not a PLY file"},
      {"EmptyPly", "in.ply", "", "empty file"},
      {"NoEndHeader", "in.ply", "ply\nformat ascii 1.0\nelement vertex 1\n", "no end_header"},
      {"UnknownFormat", "in.ply", "ply\nformat binary_middle_endian 1.0\nend_header\n",
       "unknown format"},
      {"UnknownType", "in.ply",
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty quad x\nend_header\n",
       "unknown property type"},
      {"NoVertexElement", "in.ply", "ply\nformat ascii 1.0\nelement face 0\nend_header\n",
       "no vertex element"},
      {"NoXyz", "in.ply",
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nend_header\n1 "
       "2\n",
       "no x y z"},
      {"TruncatedBinary", "in.ply", binary_ply_head("2") + std::string(20, '\0'),
       "truncated vertex data (1 of 2 vertices)"},
      {"TruncatedAscii", "in.ply",
       "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\n"
       "property float z\nend_header\n1 2 3\n4 5\n",
       "truncated vertex data (1 of 2 vertices)"},
      {"BadAsciiValue", "in.ply",
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
       "property uchar z\nend_header\n1 2 300\n",
       "line 8, vertex 0: \"300\" is not a uint8 value for property \"z\""},
      {"SignTwice", "in.ply", ascii_ply("char", "1 2 3 +-5"),
       "line 9, vertex 0: \"+-5\" is not a int8 value for property \"k\""},
      {"HexInteger", "in.ply", ascii_ply("int", "1 2 3 0x10"), "\"0x10\" is not a int32 value"},
      {"HexFloat", "in.ply", ascii_ply("float", "1 2 3 4\n0x10 2 3 4"),
       "line 10, vertex 1: \"0x10\" is not a float32 value for property \"x\""},
      {"HexFloatExponent", "in.ply", ascii_ply("double", "1 2 3 0x1p3"),
       "\"0x1p3\" is not a double value"},
      {"NoExponentDigits", "in.ply", ascii_ply("float", "1 2 3 1e"), "\"1e\" is not a float32"},
      {"PointAlone", "in.ply", ascii_ply("float", "1 2 3 ."), "\".\" is not a float32"},
      {"Overflow", "in.ply", ascii_ply("float", "1 2 3 1e39"), "\"1e39\" is not a float32"},
      {"NotVdb", "in.vdb", "this is not a VDB file", has_vdb ? "cannot read the VDB file" : no_vdb},
      {"NotZyk", "in.zyk", "nonsense", "not a ZYK file"},
      {"UnknownExtension", "in.txt", "", "unknown format"},
  };
}

class Failures : public testing::TestWithParam<failure_case> {};

TEST_P(Failures, NameTheFileAndLeaveNoOutput) {
  const failure_case& c = GetParam();
  const fs::path dir = scratch_dir();
  const fs::path input = dir / c.input_name;
  write_file(input, bytes(c.input.begin(), c.input.end()));
  // An output from an earlier run is already there, to show that a failed conversion does not
  // touch it.
  write_file(dir / "out.zyk", {'o', 'l', 'd'});
  const tool_result r = run_zykconvert(dir, {input.string(), (dir / "out.zyk").string()});
  EXPECT_EQ(r.status, 1);
  // The message must begin with the path of the input, so the user sees which file is at fault.
  EXPECT_EQ(r.err.rfind("zykconvert: " + input.string() + ": ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  // The old output is still there, and no temporary file is left beside it.
  EXPECT_EQ(read_file(dir / "out.zyk"), (bytes{'o', 'l', 'd'}));
  for (const auto& entry : fs::directory_iterator(dir)) {
    // Temporary files are recognised by the output's name with a dot in front, so the old out.zyk
    // itself does not count.
    EXPECT_NE(entry.path().filename().string().rfind(".out.zyk", 0), 0u) << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Failures, testing::ValuesIn(failure_cases()), failure_name);

// A truncated VDB written by zykconvert itself.
TEST(VdbInput, TruncatedFileIsOneError) {
  if (!has_vdb) GTEST_SKIP() << no_vdb;
  const fs::path dir = scratch_dir();
  export_file(dir / "in.zyk", 5000);
  ASSERT_EQ(run_zykconvert(dir, {(dir / "in.zyk").string(), (dir / "full.vdb").string()}).status,
            0);
  const bytes full = read_file(dir / "full.vdb");
  // The cuts fall within the first bytes, just before the end, and at each eighth of the file, so
  // the reading breaks off in different parts. The last one lacks a single byte.
  std::vector<std::size_t> cuts = {0, 10, 100, full.size() - 10, full.size() - 1};
  for (std::size_t eighth = 1; eighth < 8; ++eighth) cuts.push_back(full.size() * eighth / 8);
  for (const std::size_t keep : cuts) {
    SCOPED_TRACE(keep);
    write_file(dir / "cut.vdb", bytes(full.begin(), full.begin() + keep));
    const tool_result r =
        run_zykconvert(dir, {(dir / "cut.vdb").string(), (dir / "out.zyk").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("zykconvert: " + (dir / "cut.vdb").string() + ": ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // All cuts share the folder and none may produce the file, so one wrong success would also
    // show up in the rounds after it.
    EXPECT_FALSE(fs::exists(dir / "out.zyk"));
  }
}

// The input is never the output, however it is named.
TEST(SameFile, IsRefused) {
  const fs::path dir = scratch_dir();
  const zyk_contents original = export_file(dir / "in.zyk", 10);
  // A hard link is a second name for the same file. Comparing paths as text, even tidied ones,
  // would not notice it.
  fs::create_hard_link(dir / "in.zyk", dir / "link.zyk");
  for (const fs::path& output : {dir / "in.zyk", dir / "." / "in.zyk", dir / "link.zyk"}) {
    const tool_result r = run_zykconvert(dir, {(dir / "in.zyk").string(), output.string()});
    EXPECT_EQ(r.status, 1) << output;
    EXPECT_NE(r.err.find("is the input file"), std::string::npos) << r.err;
  }
  // The input is read again at the end, since an output opened too early would have emptied it
  // before the refusal.
  EXPECT_TRUE(read_zyk(dir / "in.zyk").records == original.records);
}

// Paths in messages keep their control characters from the terminal, as names do.
TEST(Messages, EscapeControlCharactersOfPaths) {
  // The name holds a sequence that sets a terminal's title. No such file is created, so the tool
  // has to report the path, and must print \x1B and \x07 as text and not send the bytes
  // themselves.
  const fs::path dir = scratch_dir();
  const tool_result r =
      run_zykconvert(dir, {(dir / "in\x1b]0;title\x07.zyk").string(), (dir / "out.ply").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("in\\x1B]0;title\\x07.zyk"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.err.find('\x07'), std::string::npos);
}

// Channels that VDB or PLY cannot take as they are.
TEST(RefusedTables, NameTheChannel) {
  using namespace zykio::data_types;
  struct refused {
    std::vector<column> table;
    const char* output;
    const char* message;
  };
  // The tables fail for different reasons: a Position of the wrong type or size, no Position, two
  // channels wanting one name in the output (Color as uint8 is written as red, green and blue, and
  // a channel "red" is there already), too many properties, and names that PLY cannot hold.
  const refused cases[] = {
      {{{"Position", float64, 3}}, "out.vdb", "channel \"Position\" is float64[3]"},
      {{{"Position", int32, 3}}, "out.vdb", "channel \"Position\" is int32[3]"},
      {{{"Velocity", float32, 3}}, "out.vdb", "no Position channel"},
      {{{"Position", float32, 2}}, "out.ply", "channel \"Position\" is float32[2]"},
      {{{"Position", float32, 3}, {"Velocity", float32, 3}, {"v", float32, 3}},
       "out.vdb",
       "the VDB attribute \"v\""},
      {{{"Position", float32, 3}, {"red", uint8, 1}, {"Color", uint8, 3}},
       "out.ply",
       "the PLY property \"red\""},
      {{{"Position", float32, 3}, {"Foo", float32, 70000}},
       "out.ply",
       "channel \"Foo\" (float32[70000]) takes the vertex past 65536 PLY properties"},
      {{{"Position", float32, 3}, {"Foo", float32, 1 << 24}},
       "out.ply",
       "channel \"Foo\" (float32[16777216]) takes the vertex past 65536 PLY properties"},
      {{{"Position", float32, 3}, {"two words", uint8, 1}},
       "out.ply",
       "channel \"two words\": the name cannot be a PLY property name"},
      {{{"Position", float32, 3}, {"bad\x1b[2Jname", uint8, 1}},
       "out.ply",
       "channel \"bad\\x1B[2Jname\": the name cannot be a PLY property name"},
  };
  for (const refused& c : cases) {
    if (!has_vdb && fs::path(c.output).extension() == ".vdb") continue;
    SCOPED_TRACE(c.message);
    const fs::path dir = scratch_dir();
    zyk_contents in;
    // The channel of 70000 floats makes a record of 280,012 bytes and still gets one. The one of
    // 16777216 floats would need 67,108,876 bytes, so its file has a table and no records, and the
    // refusal must come from the table alone.
    in.table = c.table;
    // No records for a table of more than 1 MiB a record, which ZYK cannot hold.
    if (record_size(c.table) <= (1u << 20)) in.records = {bytes(record_size(c.table), 0)};
    write_zyk(dir / "in.zyk", in);
    const tool_result r =
        run_zykconvert(dir, {(dir / "in.zyk").string(), (dir / c.output).string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "a control character reached the terminal";
    EXPECT_FALSE(fs::exists(dir / c.output));
    for (const auto& entry : fs::directory_iterator(dir)) {
      EXPECT_NE(entry.path().filename().string().rfind(".out", 0), 0u) << entry.path();
    }
  }
}

// --------------------------------------------------------------------------------------
// The command line.

TEST(CommandLine, UsageHelpAndExitStatus) {
  const fs::path dir = scratch_dir();
  struct usage {
    std::vector<std::string> args;
    int status;
    const char* message;  // in standard error; empty: standard error is empty
  };
  const usage cases[] = {
      {{}, 2, "needs an INPUT and an OUTPUT file"},
      {{"a.zyk"}, 2, "needs an INPUT and an OUTPUT file"},
      {{"a.zyk", "b.zyk", "c.zyk"},
       2,
       "one argument too many, from \"c.zyk\" on: zykconvert takes one INPUT and one OUTPUT "
       "file"},
      {{"a.zyk", "b.zyk", "c.zyk", "--quiet", "d.zyk"},
       2,
       "2 arguments too many, from \"c.zyk\" on: zykconvert takes one INPUT and one OUTPUT "
       "file"},
      {{"--slow", "a.zyk", "b.zyk"}, 2, "unknown option --slow"},
      {{"--fast=1", "a.zyk", "b.zyk"}, 2, "--fast takes no value"},
      {{"--threads", "many", "a.zyk", "b.zyk"}, 2, "--threads needs a whole number"},
      {{"--threads=many", "a.zyk", "b.zyk"}, 2, "--threads needs a whole number"},
      {{"--threads=", "a.zyk", "b.zyk"}, 2, "--threads needs a whole number"},
      {{"--threads"}, 2, "--threads needs a value"},
      {{"--quiet=yes", "a.zyk", "b.zyk"}, 2, "--quiet takes no value"},
      {{"--voxel-size", "0", "a.zyk", "b.vdb"}, 2, "--voxel-size needs a positive number"},
      {{"--voxel-size", "-1", "a.zyk", "b.vdb"}, 2, "--voxel-size needs a positive number"},
      {{"--voxel-size", "nan", "a.zyk", "b.vdb"}, 2, "--voxel-size needs a positive number"},
      {{"--help"}, 0, ""},
      {{"a.zyk", "--help"}, 0, ""},
      {{"--version=1"}, 2, "--version takes no value"},
      {{"--ascii", "a.zyk", "b.zyk"}, 2, "--ascii goes with a .ply OUTPUT"},
      {{"a.ply", "b.VDB", "--ascii"}, 2, "--ascii goes with a .ply OUTPUT"},
      {{"--ascii", "a.####.zyk", "b.####.zyk"}, 2, "--ascii goes with a .ply OUTPUT"},
      {{"--ascii=1", "a.zyk", "b.ply"}, 2, "--ascii takes no value"},
  };
  for (const usage& c : cases) {
    // Without VDB there is no --voxel-size (NoVdb checks that).
    if (!has_vdb && c.args.size() > 1 && c.args.front() == "--voxel-size") continue;
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
    const tool_result r = run_zykconvert(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    if (c.status == 2) {
      // "zykconvert: <message>" and the hint, the one form of every tool's usage errors.
      const std::string hint = "\nTry 'zykconvert --help'.\n";
      EXPECT_EQ(r.err.rfind(std::string("zykconvert: ") + c.message, 0), 0u) << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - hint.size()) << r.err;
      EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), hint.size())), hint);
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out.rfind("usage: zykconvert", 0), 0u);
      EXPECT_EQ(r.out.find("usage: zykconvert", 1), std::string::npos);  // the line once
      EXPECT_NE(r.out.find(has_vdb ? "not their order" : "keeps every record and their order"),
                std::string::npos);
    }
  }
}

TEST(CommandLine, VersionInTheFormOfTheOtherTools) {
  const fs::path dir = scratch_dir();
  // The second command has three file names, one too many, and --version still wins over that
  // error.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, {"a.zyk", "--version", "b.zyk", "c.zyk"}}) {
    const tool_result r = run_zykconvert(dir, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "zykconvert (ZYKExporter) " ZYK_VERSION "\n");
    EXPECT_EQ(r.err, "");
  }
}

// Options and extensions in any case; --threads accepted with every output format, its value
// after a space or '='; file names holding quotes and spaces reach the tool as they are
// (Windows allows no '"').
TEST(CommandLine, OptionsAndExtensionCase) {
  const fs::path dir = scratch_dir();
  const zyk_contents original = export_file(dir / "in.zyk", 1000);
  // The quote is left empty on Windows, so the same names can be used there without it.
  const std::string quote = on_windows ? "" : "\"";
  struct option_case {
    std::string output;
    std::vector<std::string> threads;
  };
  std::vector<option_case> cases = {
      {"OUT.PLY", {"--threads", "2"}},
      {"a 'b' " + quote + "c" + quote + ".ZYK", {"--threads=2"}},
  };
  if (has_vdb) cases.push_back({"it's " + quote + "out" + quote + ".Vdb", {"--threads=2"}});
  for (const option_case& c : cases) {
    const std::string& output = c.output;
    SCOPED_TRACE(output);
    // The option and its value come first, either as two arguments or as one with '=', and the
    // rest is added behind them.
    std::vector<std::string> args = c.threads;
    for (const std::string& arg :
         {std::string("--quiet"), (dir / "in.zyk").string(), (dir / output).string()}) {
      args.push_back(arg);
    }
    const tool_result r = run_zykconvert(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(run_zykconvert(dir, {(dir / output).string(), (dir / "back.zyk").string()}).status,
              0);
    // One comparison serves all formats, so it is the sorted one that VDB needs.
    EXPECT_TRUE(sorted(read_zyk(dir / "back.zyk").records) == sorted(original.records));
  }
}

// --fast: the same records and table, compressed by the fast deflate (its zlib header says
// "fastest"), on one thread and many.
TEST(CommandLine, FastWritesTheSameRecords) {
  const fs::path dir = scratch_dir();
  const zyk_contents original = export_file(dir / "in.zyk", 30000);
  // The compressed body starts after 68 bytes and 44 more for each channel: 68 + 44 * 5 = 288 for
  // this table.
  const std::size_t body_offset = 68 + 44 * original.table.size();
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(threads);
    const fs::path out = dir / (std::string("fast-") + threads + ".zyk");
    const tool_result r = run_zykconvert(
        dir, {"--fast", "--threads", threads, (dir / "in.zyk").string(), out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const zyk_contents result = read_zyk(out);
    EXPECT_EQ(result.table, original.table);
    // The order must hold with three threads as well, so the records are compared unsorted.
    EXPECT_TRUE(result.records == original.records);
    const bytes file = read_file(out);
    ASSERT_GT(file.size(), body_offset + 2);
    // A zlib stream begins with two header bytes. 0x78 stands for deflate with a 32 KiB window,
    // and the 0x01 after it carries the lowest compression level.
    EXPECT_EQ(0x78, file[body_offset]);
    EXPECT_EQ(0x01, file[body_offset + 1]);
  }
}

// VDB and PLY into each other, through the same table.
TEST(CommandLine, VdbAndPlyIntoEachOther) {
  if (!has_vdb) GTEST_SKIP() << no_vdb;
  const fs::path dir = scratch_dir();
  const zyk_contents original = export_file(dir / "in.zyk", 2000);
  // Each file is the input of the next step, which gives four conversions, with PLY written once
  // from ZYK and once from VDB. The table must survive all of them.
  const std::vector<std::string> steps = {"in.zyk", "a.ply", "b.vdb", "c.ply", "back.zyk"};
  for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
    const tool_result r =
        run_zykconvert(dir, {(dir / steps[i]).string(), (dir / steps[i + 1]).string()});
    ASSERT_EQ(r.status, 0) << steps[i] << ": " << r.err;
  }
  const zyk_contents back = read_zyk(dir / "back.zyk");
  EXPECT_EQ(back.table, original.table);
  EXPECT_TRUE(sorted(back.records) == sorted(original.records));
}

// A progress line only on a terminal, and not with --quiet.
TEST(Progress, OnATerminalOnly) {
  if (on_windows) GTEST_SKIP() << "the tests have pseudo-terminals on POSIX systems only";
  const fs::path dir = scratch_dir();
  export_file(dir / "in.zyk", 1000);
  const std::string in = (dir / "in.zyk").string();
  const std::string out = (dir / "out.ply").string();

  // Here standard error goes to a file, and not one character may be written to it.
  EXPECT_EQ(run_zykconvert(dir, {in, out}).err, "");
  const tool_result terminal = run_zykconvert(dir, {in, out}, tool_output::stderr_on_terminal);
  EXPECT_EQ(terminal.status, 0) << terminal.err;
  EXPECT_NE(terminal.err.find("records/s"), std::string::npos) << terminal.err;
  // Status 0 and no progress line on the same kind of terminal show that it is --quiet that
  // silences it.
  const tool_result quiet =
      run_zykconvert(dir, {"--quiet", in, out}, tool_output::stderr_on_terminal);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err.find("records/s"), std::string::npos) << quiet.err;
}

// A build without OpenVDB says so for a .vdb input or output, leaves no output, and has no
// --voxel-size; its help names no .vdb.
TEST(NoVdb, IsOneClearMessage) {
  if (has_vdb) GTEST_SKIP() << "this build has the VDB format";
  const fs::path dir = scratch_dir();
  export_file(dir / "in.zyk", 10);
  const std::string in = (dir / "in.zyk").string();
  const std::string out = (dir / "OUT.vdb").string();
  tool_result r = run_zykconvert(dir, {in, out});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykconvert: " + out + ": " + no_vdb + "\n");
  EXPECT_FALSE(fs::exists(out));

  // none.vdb does not exist, yet the message is about the missing format: the format is checked
  // before the file is looked for.
  r = run_zykconvert(dir, {(dir / "none.vdb").string(), (dir / "out.zyk").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykconvert: " + (dir / "none.vdb").string() + ": " + no_vdb + "\n");

  // The output is a PLY file, so no VDB is involved and the option is refused purely as an unknown
  // one, with the status 2 of a usage error.
  r = run_zykconvert(dir, {"--voxel-size", "1", in, (dir / "out.ply").string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("zykconvert: unknown option --voxel-size", 0), 0u) << r.err;

  r = run_zykconvert(dir, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find(".vdb"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("--voxel-size"), std::string::npos) << r.out;
}

}  // namespace
