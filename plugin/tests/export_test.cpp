// The ZYKExporter command end to end: scenes built here, the real plug-in
// loaded the way the host loads it, and every field of every record decoded
// with zlib.
#include <zykhost/array_allocation_limit.h>
#include <zykhost/command_table.h>
#include <zykhost/console.h>
#include <zykhost/fountain.h>
#include <zykhost/plugin_module.h>
#include <zykhost/scene.h>

#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MPlug.h>

#include "zykio/tests/zyk_export_record.hpp"
#include "zykio/tests/zyk_file_support.hpp"

#include <zykio/zyk_ifstream.hpp>

#include <Imath/half.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using zyk_test::bytes;
using names = std::vector<std::string>;

namespace {

// These numbers reach the scene as node types and must be what the plug-in sees as MFn::kParticle
// and MFn::kNParticle: find_particle_object refuses every other type, and gather_particles chooses
// its road by them.
constexpr int particle_type = 310;
constexpr int nparticle_type = 989;
constexpr int transform_type = 110;

// One decoded 34-byte record: Position float32 at 0, Color float16 at 12,
// Velocity float16 at 18, Density float64 at 24, ID uint16 at 32.
struct record {
  float position[3];
  // Half floats stay as raw bits, so a comparison tells -0 from 0 and needs no conversion back
  // that could hide a rounding difference.
  std::uint16_t colour_bits[3];
  std::uint16_t velocity_bits[3];
  double density;
  std::uint16_t id;
};

// The value passes through float before half because the export's staging record holds floats.
// Going straight from double to half could round differently from the file's two steps.
std::uint16_t half_bits(double value) {
  return Imath::half(static_cast<float>(value)).bits();
}

// The channel table every export carries, checked byte for byte.
bytes expected_table() {
  // 232 bytes are the 12-byte prefix and five entries of 44 bytes. Everything starts as zero, so
  // the code below sets just the low byte of each small number and leaves name padding alone.
  bytes table(232, 0);
  const unsigned char prefix[12] = {4, 0, 0, 0, 5, 0, 0, 0, 44, 0, 0, 0};
  std::memcpy(table.data(), prefix, 12);
  const struct {
    const char* name;
    unsigned char type, arity, offset;
  } entries[] = {{"Position", 4, 3, 0},
                 {"Color", 3, 3, 12},
                 {"Velocity", 3, 3, 18},
                 {"Density", 5, 1, 24},
                 {"ID", 6, 1, 32}};
  for (int i = 0; i < 5; ++i) {
    // Entry i starts at 12 + 44 * i, so ID (i = 4) starts at 188, has its offset byte at 228 and
    // ends at 232, the table's end. The name is copied without its terminator; the zero fill
    // supplies it.
    unsigned char* entry = table.data() + 12 + 44 * i;
    std::memcpy(entry, entries[i].name, std::strlen(entries[i].name));
    entry[32] = entries[i].type;
    entry[36] = entries[i].arity;
    entry[40] = entries[i].offset;
  }
  return table;
}

// Reads a whole export back: signature at 0, particle count at 48, channel table from 56 to 288,
// then one zlib stream of packed records. Problems are recorded as test failures, not returned,
// and a file too short for its header gives an empty list. Callers therefore assert the record
// count before they index.
std::vector<record> decode_export(const fs::path& path) {
  const bytes file = zyk_test::read_file(path);
  if (file.size() < 288) {
    // The ASSERT macros return without a value and cannot be used in a function that returns a
    // vector, so the failure is added by hand. Returning here also keeps the fixed offsets below
    // inside the file.
    ADD_FAILURE() << path << " is only " << file.size() << " bytes";
    return {};
  }
  // The hex escape ends at the Z, which is no hex digit, so the literal holds exactly the 8 bytes
  // compared. The carriage return and line feeds would show a file written in text mode.
  EXPECT_EQ(0, std::memcmp(file.data(), "\xC0ZYK\r\n\x1A\n", 8));
  EXPECT_TRUE(expected_table() == bytes(file.begin() + 56, file.begin() + 288));
  const auto body = zyk_test::inflate_body(file, 288);
  // The compressed stream must reach its own end marker, with no bytes left after it; remains of
  // an older, longer file would count as trailing.
  EXPECT_TRUE(body.stream_ended);
  EXPECT_EQ(0u, body.trailing);
  EXPECT_EQ(0u, body.data.size() % 34);
  const std::size_t count = body.data.size() / 34;
  // The count in the header must match the number of records the body really holds: three
  // particles inflate to 102 bytes, and 102 / 34 is 3.
  EXPECT_EQ(std::int64_t(count), zyk_test::read_le64(file, 48));
  std::vector<record> records(count);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* r = body.data.data() + 34 * i;
    // Fields are copied one at a time because the file's records are packed to 34 bytes while the
    // struct may be padded. Density of record 1 starts at byte 58, which is not aligned for a
    // double, so memcpy is used and not a pointer cast.
    std::memcpy(records[i].position, r, 12);
    std::memcpy(records[i].colour_bits, r + 12, 6);
    std::memcpy(records[i].velocity_bits, r + 18, 6);
    std::memcpy(&records[i].density, r + 24, 8);
    std::memcpy(&records[i].id, r + 32, 2);
  }
  return records;
}

// What one particle must become in the file.
struct particle {
  // Source values are kept in double precision and narrowed in expect_record; the id is given
  // already reduced to its 16 stored bits.
  MVector position, velocity, colour;
  double opacity;
  std::uint16_t id;
};

void expect_record(const record& got, const particle& want) {
  const double p[3] = {want.position.x, want.position.y, want.position.z};
  const double v[3] = {want.velocity.x, want.velocity.y, want.velocity.z};
  const double c[3] = {want.colour.x, want.colour.y, want.colour.z};
  for (int k = 0; k < 3; ++k) {
    // Position is stored as float32, so the wanted double is narrowed once and must match exactly,
    // with no tolerance.
    EXPECT_EQ(static_cast<float>(p[k]), got.position[k]) << "position " << k;
    EXPECT_EQ(half_bits(v[k]), got.velocity_bits[k]) << "velocity " << k;
    EXPECT_EQ(half_bits(c[k]), got.colour_bits[k]) << "colour " << k;
  }
  // Density is stored as the full double, so its bytes are compared: a trip through float, or a
  // lost sign on zero, would fail here.
  EXPECT_EQ(0, std::memcmp(&want.opacity, &got.density, 8)) << want.opacity << " " << got.density;
  EXPECT_EQ(want.id, got.id);
}

// The plug-in is loaded once for the whole suite, while each test has its own scene, console and
// output path. A test builds its nodes in scene, runs the command, then checks the status, the
// error lines and the file.
class ExportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    plugin = new zykhost::plugin_module(ZYK_PLUGIN_FILE);
    ASSERT_TRUE(plugin->initialize());
  }
  static void TearDownTestSuite() {
    delete plugin;
    // Clearing the pointer leaves the static member ready for another SetUpTestSuite, as happens
    // when the tests are repeated in one process.
    plugin = nullptr;
  }
  void SetUp() override {
    dir = zyk_test::scratch_dir();
    out = dir / "out.zyk";
    // The command receives nothing but strings, so the scene must be made current before a run for
    // the plug-in to find nodes in it.
    zykhost::set_current_scene(scene);
    zykhost::clear_console();
  }

  // An empty scene and console, for each case of a table.
  void start_afresh() {
    // The output file is left in place here. A case that expects no file after an earlier one
    // wrote it must remove it first.
    scene = zykhost::scene();
    zykhost::set_current_scene(scene);
    zykhost::clear_console();
  }

  // A transform with one particle-type shape below it; returns the shape.
  MObject add_object(const std::string& name, const std::string& shape, int type) {
    // The shape's full path becomes |name|shape. Looking up the transform's name still reaches the
    // shape, because the path below contains it too and is visited after the transform.
    const MObject transform = scene.add_node(scene.world(), name, transform_type);
    return scene.add_node(transform, shape, type);
  }

  MStatus run(const names& args) { return zykhost::run_command("ZYKExporter", args); }
  MStatus export_object(const std::string& name) { return run({out.string(), name}); }
  // Tests compare this whole list with the expected lines, so an additional error line fails as
  // surely as a wrong one.
  names errors() const { return zykhost::console_lines(zykhost::console_kind::error); }

  static zykhost::plugin_module* plugin;
  zykhost::scene scene;
  fs::path dir, out;
};

zykhost::plugin_module* ExportTest::plugin = nullptr;

// Three particles with distinct values in every field.
const std::vector<MVector> positions = {{0.1, -2.5, 3}, {1e-3, 4, -5.25}, {100, 200, 300}};
// 65504 is the largest finite half float. 2049 lies midway between the halves 2048 and 2050 and is
// stored as 2048, the even one.
const std::vector<MVector> velocities = {{1, 0, -1}, {0.5, 0.25, 2049}, {-3, 65504, 7}};
const std::vector<MVector> colours = {{1, 0.5, 0}, {0.2, 0.4, 0.6}, {0, 0, 1}};
// 0.1 and 1/3 have no exact float, so a Density narrowed on its way to the file would differ.
const std::vector<double> opacities = {1, 0.1, 1.0 / 3};
// 12.9 must be truncated to 12, not rounded, and 70000 does not fit 16 bits: 70000 - 65536 = 4464.
// The results are written out below rather than computed with the code under test.
const std::vector<double> ids = {7, 12.9, 70000};
const std::uint16_t id_bits[] = {7, 12, 4464};

// Sets all five per-particle attributes with three values each. Tests that need a gap or a wrong
// length replace single attributes afterwards.
void give_particles(zykhost::scene& s, const MObject& node) {
  s.set_vectors(node, "position", positions);
  s.set_vectors(node, "velocity", velocities);
  s.set_vectors(node, "rgbPP", colours);
  s.set_doubles(node, "opacityPP", opacities);
  s.set_doubles(node, "particleId", ids);
}

TEST_F(ExportTest, BothRoadsWriteEveryParticle) {
  // The type decides the road: a particle is read through MFnParticleSystem, an nParticle
  // attribute by attribute. Both must give identical records from the same values.
  for (int type : {particle_type, nparticle_type}) {
    SCOPED_TRACE(type);
    start_afresh();
    give_particles(scene, add_object("particle1", "particleShape1", type));
    ASSERT_EQ(export_object("particle1"), MStatus::kSuccess);
    EXPECT_TRUE(errors().empty());
    const auto records = decode_export(out);
    ASSERT_EQ(3u, records.size());
    for (std::size_t i = 0; i < 3; ++i)
      expect_record(records[i],
                    {positions[i], velocities[i], colours[i], opacities[i], id_bits[i]});
  }
}

// The tests' and the fuzzer's copy of the export's channel table (zyk_export_record.hpp) is
// the table of the plug-in's files, as zykio reads it: names, types, arities, in order.
TEST_F(ExportTest, FilesHoldTheTestsExportChannels) {
  give_particles(scene, add_object("particle1", "particleShape1", particle_type));
  ASSERT_EQ(export_object("particle1"), MStatus::kSuccess);
  zykio::zyk_ifstream in;
  in.open(out.string());
  const zykio::zyk_layout& layout = in.get_layout();
  const std::size_t count = std::size(zyk_test::export_channels);
  // An assertion, because the loop below indexes both tables up to count.
  ASSERT_EQ(layout.num_channels(), count);
  for (std::size_t i = 0; i < count; ++i) {
    const zyk_test::export_channel& want = zyk_test::export_channels[i];
    SCOPED_TRACE(want.name);
    // The name is checked by position and the other properties are then looked up by name, so a
    // change in the channels' order fails here.
    EXPECT_EQ(layout.get_channel_name(i), want.name);
    EXPECT_EQ(layout.get_channel(want.name).type, want.type);
    EXPECT_EQ(layout.get_channel(want.name).arity, want.arity);
  }
}

TEST_F(ExportTest, BothRoadsFallBackToPerObjectOpacityAndColour) {
  // Distinct red, green and blue so the component order shows.
  const MVector object_colour(0.25, 0.5, 0.75);
  const double object_opacity = 0.3;
  const struct {
    const char* what;
    // The first flag of each pair says whether the attribute exists, the second whether it then
    // holds zero values. Absent and empty must both lead to the object's value, and opacity and
    // colour fall back independently of each other.
    bool opacity_pp, opacity_pp_empty, rgb_pp, rgb_pp_empty, rgb_pp_doubles;
  } cases[] = {
      {"both absent", false, false, false, false, false},
      {"both empty", true, true, true, true, false},
      {"opacityPP empty, rgbPP kept", true, true, true, false, false},
      {"rgbPP of the wrong data type", true, false, false, false, true},
  };
  for (int type : {particle_type, nparticle_type}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(type);
      start_afresh();
      const MObject shape = add_object("nParticle1", "nParticleShape1", type);
      scene.set_vectors(shape, "position", positions);
      scene.set_vectors(shape, "velocity", velocities);
      scene.set_doubles(shape, "particleId", ids);
      scene.set_number(shape, "opacity", object_opacity);
      scene.set_number(shape, "colorRed", object_colour.x);
      scene.set_number(shape, "colorGreen", object_colour.y);
      scene.set_number(shape, "colorBlue", object_colour.z);
      if (c.opacity_pp) {
        scene.set_doubles(shape, "opacityPP",
                          c.opacity_pp_empty ? std::vector<double>{} : opacities);
      }
      if (c.rgb_pp) {
        scene.set_vectors(shape, "rgbPP", c.rgb_pp_empty ? std::vector<MVector>{} : colours);
      }
      // Three doubles match the particle count, so the length gives nothing away: on the nParticle
      // road it is the data type test in read_colours that sends this case to the object's colour.
      if (c.rgb_pp_doubles) scene.set_doubles(shape, "rgbPP", {1, 2, 3});

      ASSERT_EQ(export_object("nParticle1"), MStatus::kSuccess);
      const auto records = decode_export(out);
      ASSERT_EQ(3u, records.size());
      // A per-particle array counts as the object's own when it is present and not empty; this is
      // the rule the gathering code applies through its length tests.
      const bool own_opacity = c.opacity_pp && !c.opacity_pp_empty;
      const bool own_colour = c.rgb_pp && !c.rgb_pp_empty;
      for (std::size_t i = 0; i < 3; ++i)
        expect_record(records[i],
                      {positions[i], velocities[i], own_colour ? colours[i] : object_colour,
                       own_opacity ? opacities[i] : object_opacity, id_bits[i]});
    }
  }
}

// Position, velocity and particleId have no fallback on the nParticle road. They are read in that
// order and the first failure ends the export, so an object with nothing at all reports position
// alone.
TEST_F(ExportTest, UnreadableNParticleAttributesAreNamedInOrder) {
  const struct {
    const char* what;
    bool position, velocity, ids, ids_as_vectors;
    const char* message;
  } cases[] = {
      {"no position", false, true, true, false,
       "Could not get \"position\" from NParticle object."},
      {"nothing at all", false, false, false, false,
       "Could not get \"position\" from NParticle object."},
      {"no velocity", true, false, true, false,
       "Could not get \"velocity\" from NParticle object."},
      {"no particleId", true, true, false, false,
       "Could not get \"particleId\" from NParticle object."},
      {"particleId as vectors", true, true, false, true,
       "Could not get \"particleId\" from NParticle object."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start_afresh();
    const MObject shape = add_object("nParticle1", "nParticleShape1", nparticle_type);
    if (c.position) scene.set_vectors(shape, "position", positions);
    if (c.velocity) scene.set_vectors(shape, "velocity", velocities);
    if (c.ids) scene.set_doubles(shape, "particleId", ids);
    if (c.ids_as_vectors) scene.set_vectors(shape, "particleId", positions);
    EXPECT_EQ(export_object("nParticle1"), MStatus::kFailure);
    EXPECT_EQ(names{c.message}, errors());
    // Gathering comes before writing, so a refused object must not leave even an empty file
    // behind.
    EXPECT_FALSE(fs::exists(out));
  }
}

// Lengths are measured against the positions. The fallback fills an array that is empty, not one
// that is merely short: two colours for three particles are refused, not topped up.
TEST_F(ExportTest, ArraysOfDifferentLengthsAreRefusedOnBothRoads) {
  const std::string message =
      "One or more required particle channels had differing length than the total number of "
      "particles.";
  const struct {
    const char* what;
    int type;
    std::vector<double> ids;
    std::vector<MVector> colours;
  } cases[] = {
      {"nParticle ids longer", nparticle_type, {1, 2, 3, 4}, colours},
      {"nParticle ids shorter", nparticle_type, {1, 2}, colours},
      {"particle colours short", particle_type, ids, {{1, 1, 1}, {1, 1, 1}}},
      {"particle ids short", particle_type, {1}, colours},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start_afresh();
    const MObject shape = add_object("p", "pShape", c.type);
    give_particles(scene, shape);
    // These replace what give_particles set. Each row passes the usual three values for the array
    // it does not vary, so one mismatch is tested at a time.
    scene.set_doubles(shape, "particleId", c.ids);
    scene.set_vectors(shape, "rgbPP", c.colours);
    EXPECT_EQ(export_object("pShape"), MStatus::kFailure);
    EXPECT_EQ(names{message}, errors());
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(ExportTest, AnArrayTheHostCannotAllocateIsNamed) {
  // The arrays in the order the command has the host allocate them, one allocation each,
  // from the particles' own values or (without them) for the object's opacity and colour.
  const std::string arrays[] = {"positions", "velocities", "particle ids", "opacities", "colours"};
  for (int type : {particle_type, nparticle_type}) {
    for (bool per_particle : {true, false}) {
      // With allowed allocations granted, the next one fails, so arrays[allowed] is the name
      // expected: 2 lets positions and velocities through and stops at the particle ids. The last
      // value, 5, lets everything through and shows that the limit alone causes the failures.
      for (unsigned int allowed = 0; allowed <= std::size(arrays); ++allowed) {
        SCOPED_TRACE(::testing::Message() << "type " << type << ", per-particle colour "
                                          << per_particle << ", allocations " << allowed);
        start_afresh();
        // The unlimited run at the end of the previous round wrote this file, which would break
        // the check that a failed export leaves none.
        fs::remove(out);
        const MObject shape = add_object("p", "pShape", type);
        give_particles(scene, shape);
        // Empty arrays send both roads to the object's opacity and colour, so the failing
        // allocation is then the one that sizes the fallback array. It must be named just the
        // same.
        if (!per_particle) {
          scene.set_doubles(shape, "opacityPP", {});
          scene.set_vectors(shape, "rgbPP", {});
        }
        // Created after the scene is filled and kept alive across the export, so that the limit
        // applies to the command's arrays and not to the test's own data.
        const zykhost::array_allocation_limit limit(allowed);
        const MStatus status = export_object("pShape");
        // Checked before the message is built, since arrays[5] would be past the end.
        if (allowed == std::size(arrays)) {
          EXPECT_EQ(status, MStatus::kSuccess);
          EXPECT_TRUE(errors().empty());
          continue;
        }
        EXPECT_EQ(status, MStatus::kFailure);
        EXPECT_EQ(names{"Ran out of memory for the " + arrays[allowed] + " of 3 particles."},
                  errors());
        EXPECT_FALSE(fs::exists(out));
      }
    }
  }
}

TEST_F(ExportTest, ThirdArgumentIsIgnored) {
  give_particles(scene, add_object("particle1", "particleShape1", particle_type));
  EXPECT_EQ(run({out.string(), "particle1", "extra"}), MStatus::kSuccess);
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(3u, decode_export(out).size());
}

TEST_F(ExportTest, LookupTakesTheLastMatchAfterThePathStart) {
  // Each object's first position tells which one was written.
  const MObject first = add_object("particle1", "particleShape1", particle_type);
  const MObject tenth = add_object("particle10", "particleShape10", particle_type);
  give_particles(scene, first);
  give_particles(scene, tenth);
  // Ten in the first position marks the second object; the first keeps 0.1 from give_particles.
  scene.set_vectors(tenth, "position", {{10, 10, 10}, {10, 10, 10}, {10, 10, 10}});

  const struct {
    const char* name;
    // Zero can serve as the marker because neither object has it as its first x.
    float first_x;  // 0 when the not-found message is expected
  } cases[] = {
      {"particle1", 10},                   // both match; particle10's shape comes last
      {"particleShape1", 10},              // particleShape10 contains it too
      {"particle1|particleShape1", 0.1f},  // inside the path, after its start
      {"|particle1|particleShape1", 0},    // at position 0 of its own path only
      {"particleShape2", 0},               // nothing
      {"particle1|", 0.1f},                // only the first object's shape has it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zykhost::clear_console();
    // Earlier rows write this file, and the not-found rows check that it is absent.
    fs::remove(out);
    const MStatus status = export_object(c.name);
    if (c.first_x == 0) {
      EXPECT_EQ(status, MStatus::kFailure);
      EXPECT_EQ(names{std::string("The object \"") + c.name +
                      "\" was either not found, or was not a Particle or NParticle object."},
                errors());
      EXPECT_FALSE(fs::exists(out));
    } else {
      ASSERT_EQ(status, MStatus::kSuccess);
      const auto records = decode_export(out);
      ASSERT_EQ(3u, records.size());
      EXPECT_EQ(c.first_x, records[0].position[0]);
    }
  }
}

TEST_F(ExportTest, LaterMatchingNodeOfAnotherTypeHidesTheShape) {
  give_particles(scene, add_object("smoke", "smokeShape", nparticle_type));
  // The path |smokeShapeLocator holds smokeShape at position 1 and is visited after the particle
  // shape. The lookup keeps the last match whatever its type and tests the type afterwards, so it
  // fails instead of going back to the shape.
  scene.add_node(scene.world(), "smokeShapeLocator", 121);
  EXPECT_EQ(export_object("smokeShape"), MStatus::kFailure);
  EXPECT_EQ(names{"The object \"smokeShape\" was either not found, or was not a Particle or "
                  "NParticle object."},
            errors());
}

TEST_F(ExportTest, NoParticlesGiveAValidEmptyFile) {
  const MObject shape = add_object("nParticle1", "nParticleShape1", nparticle_type);
  // An attribute set to an empty array still has its data type and is accepted, while one left out
  // is refused. The opacity and colour fallbacks then take length 0 from the id count, so all five
  // lengths agree.
  scene.set_vectors(shape, "position", {});
  scene.set_vectors(shape, "velocity", {});
  scene.set_doubles(shape, "particleId", {});
  ASSERT_EQ(export_object("nParticle1"), MStatus::kSuccess);
  EXPECT_TRUE(decode_export(out).empty());
  EXPECT_EQ(0, zyk_test::read_le64(zyk_test::read_file(out), 48));
}

TEST_F(ExportTest, ValuesAreConvertedAsTheFileStoresThem) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Ids outside the 32-bit range keep the low 16 bits of the whole number.
  const struct {
    // The whole number is taken first, then its low 16 bits: 3e9 is 45776 * 65536 + 24064, and
    // -3e9 gives 65536 - 24064 = 41472. -4295037296.9 truncates to -4295037296, which is -70000
    // modulo 2^32 and so ends as 61072. 1e20 is a multiple of 65536 and gives 0.
    double id;
    std::uint16_t stored;
  } id_cases[] = {{7.0, 7},    {12.9, 12},     {-0.5, 0},         {70000, 4464},
                  {-1, 65535}, {65535, 65535}, {3e9, 24064},      {-3e9, 41472},
                  {nan, 0},    {inf, 0},       {4294967303.0, 7}, {-4295037296.9, 61072},
                  {1e20, 0}};
  // Colours at the half-float boundaries.
  const double colour_values[] = {65504, 65519, 65520, 70000, -0.0, 1e-8, 2049, 2051, 0.1};
  const std::size_t colour_count = std::size(colour_values);
  std::vector<MVector> p, v, c;
  std::vector<double> o, d;
  for (std::size_t i = 0; i < std::size(id_cases); ++i) {
    // 1e-40 is below float's smallest normal number and -1e39 is beyond its largest magnitude, so
    // the position covers both ends of the float range besides ordinary rounding.
    p.push_back({0.1, 1e-40, -1e39});
    v.push_back({colour_values[i % colour_count], 0, 0});
    // There are more particles than colour values, so the index wraps. Shifting it by one and two
    // for green and blue gives each particle three different components and shows a swapped order.
    c.push_back({colour_values[i % colour_count], colour_values[(i + 1) % colour_count],
                 colour_values[(i + 2) % colour_count]});
    o.push_back(0.1 + i);
    d.push_back(id_cases[i].id);
  }
  for (int type : {particle_type, nparticle_type}) {
    SCOPED_TRACE(type);
    start_afresh();
    const MObject shape = add_object("p", "pShape", type);
    scene.set_vectors(shape, "position", p);
    scene.set_vectors(shape, "velocity", v);
    scene.set_vectors(shape, "rgbPP", c);
    scene.set_doubles(shape, "opacityPP", o);
    scene.set_doubles(shape, "particleId", d);
    ASSERT_EQ(export_object("pShape"), MStatus::kSuccess);
    const auto records = decode_export(out);
    ASSERT_EQ(std::size(id_cases), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      SCOPED_TRACE(i);
      expect_record(records[i], {p[i], v[i], c[i], o[i], id_cases[i].stored});
    }
    EXPECT_EQ(0.1f, records[0].position[0]);  // the nearest float, not the double
    // Fixed bit patterns check the half conversion independently of half_bits. 65504 is the
    // largest finite half, 0x7BFF; 65520 lies midway to the next step and becomes infinity,
    // 0x7C00; -0.0 keeps its sign, 0x8000.
    EXPECT_EQ(0x7BFF, records[0].colour_bits[0]);
    EXPECT_EQ(0x7C00, records[2].colour_bits[0]);
    EXPECT_EQ(0x8000, records[4].colour_bits[0]);
  }
}

TEST_F(ExportTest, WriterFailuresBecomeOneErrorLine) {
  give_particles(scene, add_object("particle1", "particleShape1", particle_type));
  // The parent folder does not exist, so opening the file fails. The writer must report that and
  // not create the folder.
  const std::string missing = (dir / "no-such-folder" / "out.zyk").string();
  EXPECT_EQ(run({missing, "particle1"}), MStatus::kFailure);
  EXPECT_EQ(names{"Failed to open file \"" + missing + "\" for writing"}, errors());
  EXPECT_FALSE(fs::exists(dir / "no-such-folder"));

  // This Linux device opens normally and refuses every write for lack of space, so the failure
  // comes after the file was opened. The number of error lines is checked, not the wording;
  // systems without the device skip this part.
  if (fs::exists("/dev/full")) {
    zykhost::clear_console();
    EXPECT_EQ(run({"/dev/full", "particle1"}), MStatus::kFailure);
    EXPECT_EQ(1u, errors().size());
  }

  // The next invocation starts afresh.
  zykhost::clear_console();
  EXPECT_EQ(export_object("particle1"), MStatus::kSuccess);
  EXPECT_TRUE(errors().empty());
}

TEST_F(ExportTest, PathIsUsedExactlyAndAnOlderFileIsCut) {
  give_particles(scene, add_object("particle1", "particleShape1", particle_type));
  const fs::path plain = dir / "cache.particles";
  { std::ofstream(plain, std::ios::binary) << std::string(50000, 'x'); }
  ASSERT_EQ(run({plain.string(), "particle1"}), MStatus::kSuccess);
  // No extension is added to the caller's path.
  EXPECT_FALSE(fs::exists(dir / "cache.particles.zyk"));
  EXPECT_EQ(3u, decode_export(plain).size());
  // The new file needs 288 bytes of header and the compressed form of 102 bytes, far below the
  // 50000 bytes that were there before.
  EXPECT_LT(fs::file_size(plain), 1000u);
}

// The array data an attribute holds, read back through the host API.
template <class Data, class Array>
Array read_back(MObject& node, const char* attribute) {
  // Data must be the function set for the type the attribute holds, and Array the array it copies
  // to: MFnVectorArrayData with MVectorArray, MFnDoubleArrayData with MDoubleArray.
  MObject value;
  MFnDependencyNode(node).findPlug(attribute).getValue(value);
  Array out;
  Data(value).copyTo(out);
  return out;
}

TEST_F(ExportTest, FountainRecordsHoldExactlyTheGatheredValues) {
  // Large enough that the compressed output fills the writer's buffer many times.
  const unsigned int count = 200000;
  MObject shape = add_object("nParticle1", "nParticleShape1", nparticle_type);
  zykhost::generate_fountain(scene, shape, count, zykhost::fountain_seed);
  ASSERT_EQ(export_object("nParticle1"), MStatus::kSuccess);

  // The expected values are read from the node itself, so the test compares the file with what the
  // scene holds and does not depend on how the fountain computes it.
  const auto p = read_back<MFnVectorArrayData, MVectorArray>(shape, "position");
  const auto v = read_back<MFnVectorArrayData, MVectorArray>(shape, "velocity");
  const auto c = read_back<MFnVectorArrayData, MVectorArray>(shape, "rgbPP");
  const auto o = read_back<MFnDoubleArrayData, MDoubleArray>(shape, "opacityPP");
  const auto ids = read_back<MFnDoubleArrayData, MDoubleArray>(shape, "particleId");
  const auto records = decode_export(out);
  ASSERT_EQ(count, records.size());
  ASSERT_EQ(count, p.length());
  for (unsigned int i = 0; i < count; ++i) {
    // The direct cast to uint32 is defined for ids from 0 to below 2^32, which the fountain's ids
    // must respect; within that range it keeps the same low 16 bits as particle_id_from_double.
    const particle want{p[i], v[i], c[i], o[i],
                        static_cast<std::uint16_t>(static_cast<std::uint32_t>(ids[i]))};
    expect_record(records[i], want);
    // Stops at the first bad record, because a shifted field would otherwise report failures for
    // 200000 of them. Failures already recorded by decode_export count too and end the loop at
    // record 0.
    if (::testing::Test::HasFailure()) FAIL() << "first difference at record " << i;
  }
}

}  // namespace
