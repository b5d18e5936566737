// The host API behaviour the plug-in relies on.

#include <zykhost/array_allocation_limit.h>
#include <zykhost/console.h>
#include <zykhost/host_error.h>
#include <zykhost/scene.h>

#include <maya/MArgList.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnParticleSystem.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MItDag.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MVectorArray.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using zykhost::console_kind;

// Checks the host's Maya API classes with Google Test, from strings, statuses and arrays up to
// node walks, plugs, data objects and particle systems. Console tests clear the recorded lines
// first and then capture the output streams, because both are shared by the whole process. Scene
// tests build nodes through zykhost::scene, make that scene current and read it back through
// MItDag, which is given no scene and walks the current one. Attribute values go from the scene
// through a plug to a data object and then to a caller's array, or straight to an array through
// MFnParticleSystem. text() turns an MString into a std::string, so that comparisons go by content
// and failures print readably.
std::string text(const MString& s) {
  return s.asChar();
}

// The index counts whole characters from 0, and -1 means no match. In the last row | is 0, the
// 4-byte character 1, the second | 2 and the match 3. Counting bytes would give 6, and counting
// UTF-16 units would give 4.
TEST(MStringTest, IndexWCountsCharactersNotBytes) {
  struct row {
    const char* text;
    const char* search;
    int index;
  };
  const row rows[] = {
      {"particle1", "particle1", 0},
      {"|particle1|particleShape1", "particle1", 1},
      {"|particle1|particleShape1", "Shape", 19},
      {"abcabc", "c", 2},  // the first occurrence
      {"|particle1", "particle2", -1},
      {"", "a", -1},
      {"|\xC3\xA4|particle1", "particle1", 3},        // |ä| is 3 characters, 4 bytes
      {"|\xE6\x97\xA5\xE6\x9C\xAC|p", "p", 4},        // two 3-byte characters
      {"|\xF0\x9F\x98\x80|\xC3\xA4", "\xC3\xA4", 3},  // a 4-byte character
  };
  for (const row& r : rows) {
    // Names the row in a failure message, since the comparison below prints only two numbers.
    SCOPED_TRACE(std::string(r.text) + " / " + r.search);
    EXPECT_EQ(MString(r.text).indexW(MString(r.search)), r.index);
  }
}

// Length is in bytes while indexW is in characters: | and a 2-byte letter make 3. A position from
// indexW is therefore no byte offset once a name holds non-ASCII text. A null char pointer builds
// an empty string.
TEST(MStringTest, LengthCountsBytes) {
  EXPECT_EQ(MString("|\xC3\xA4").length(), 3u);
  EXPECT_EQ(MString().length(), 0u);
  EXPECT_EQ(MString(static_cast<const char*>(nullptr)).length(), 0u);
}

// Covers a plain literal on either side of +, as well as += with both an MString and a literal.
TEST(MStringTest, Concatenation) {
  MString s("The object \"");
  s += MString("p1");
  s += "\" was";
  EXPECT_EQ(text(s + " not " + MString("found")), "The object \"p1\" was not found");
  EXPECT_EQ(text("a" + MString("b")), "ab");
}

// A status is true on success, and the default one is a success. The numbers of two codes are
// pinned as well, because code compiled against the enum carries the values and not the names.
TEST(MStatusTest, CodesAndTruth) {
  EXPECT_TRUE(MStatus());
  EXPECT_EQ(MStatus().statusCode(), MStatus::kSuccess);
  EXPECT_FALSE(MStatus(MStatus::kFailure));
  EXPECT_TRUE(MStatus(MStatus::kFailure).error());
  EXPECT_TRUE(MStatus(MStatus::kFailure) == MStatus::kFailure);
  EXPECT_TRUE(MStatus(MStatus::kFailure) != MStatus::kSuccess);
  EXPECT_EQ(static_cast<int>(MStatus::kFailure), 1);
  EXPECT_EQ(static_cast<int>(MStatus::kEndOfFile), 8);
}

TEST(MStatusTest, PerrorPrintsPrefixAndDescription) {
  // Drops lines recorded by earlier tests, as the comparison at the end expects the list to hold
  // this test's two lines and nothing else.
  zykhost::clear_console();
  testing::internal::CaptureStderr();
  MStatus(MStatus::kFailure).perror("Register X");
  MStatus(MStatus::kNotFound).perror(MString("Find"));
  const std::string err = testing::internal::GetCapturedStderr();
  // The descriptions are taken from errorString, so their wording can change without breaking the
  // test. One is checked to be non-empty, or a perror that printed no description could still
  // match.
  const std::string failure = text(MStatus(MStatus::kFailure).errorString());
  const std::string not_found = text(MStatus(MStatus::kNotFound).errorString());
  EXPECT_FALSE(failure.empty());
  EXPECT_EQ(err, "Register X: " + failure + "\nFind: " + not_found + "\n");
  EXPECT_EQ(zykhost::console_lines(console_kind::status),
            (std::vector<std::string>{"Register X: " + failure, "Find: " + not_found}));
}

// Errors and warnings go to standard error with a prefix, info lines to standard output without
// one. The recorded lines carry neither prefix nor newline.
TEST(MGlobalTest, LinesAreRecordedAndPrinted) {
  zykhost::clear_console();
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  MGlobal::displayError("bad \"thing\"");
  MGlobal::displayWarning("careful");
  MGlobal::displayInfo("note");
  // Both captures end before the first check, so that a failure report from Google Test is printed
  // and not swallowed by the capture.
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Error: bad \"thing\"\nWarning: careful\n");
  EXPECT_EQ(out, "note\n");
  EXPECT_EQ(zykhost::console_lines(console_kind::error), std::vector<std::string>{"bad \"thing\""});
  EXPECT_EQ(zykhost::console_lines(console_kind::warning), std::vector<std::string>{"careful"});
  EXPECT_EQ(zykhost::console_lines(console_kind::info), std::vector<std::string>{"note"});
}

TEST(MGlobalTest, ControlCharactersArePrintedEscapedAndRecordedAsGiven) {
  zykhost::clear_console();
  const std::string raw = "one\ntwo\r\tthree \x1b[2J\x7f\x01 caf\xC3\xA9 \xC2\x9B \x80 C:\\dir";
  const std::string shown =
      "one\\ntwo\\r\\tthree \\x1B[2J\\x7F\\x01 caf\xC3\xA9 \\u009B \\x80 C:\\dir";
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  MGlobal::displayError(raw.c_str());
  MGlobal::displayWarning(raw.c_str());
  MGlobal::displayInfo(raw.c_str());
  MStatus(MStatus::kFailure).perror(raw.c_str());
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string failure = text(MStatus(MStatus::kFailure).errorString());
  // perror escapes its prefix in the same way, so a caller's text cannot split the status line in
  // two.
  EXPECT_EQ(err, "Error: " + shown + "\nWarning: " + shown + "\n" + shown + ": " + failure + "\n");
  EXPECT_EQ(out, shown + "\n");
  EXPECT_EQ(zykhost::console_lines(console_kind::error), std::vector<std::string>{raw});
}

// addArg can be chained. With two arguments, index 2 is one past the end: it gives an empty string
// and an error status, so a caller that needs to tell a missing argument from an empty one must
// check the status.
TEST(MArgListTest, PositionalStrings) {
  MArgList args;
  args.addArg("out.zyk").addArg("particle1");
  EXPECT_EQ(args.length(), 2u);
  EXPECT_EQ(text(args.asString(1)), "particle1");
  MStatus status;
  EXPECT_EQ(text(args.asString(2, &status)), "");
  EXPECT_EQ(status, MStatus::kInvalidParameter);
}

// Growing keeps the elements already there, as vectors[1] shows after going from 2 to 3, and
// setting the same length again keeps them too. Nothing is checked about the value of newly added
// elements.
TEST(MArrayTest, EmptyWhenBuiltAndSetLengthKeepsElements) {
  MVectorArray vectors;
  MDoubleArray doubles;
  MIntArray ints;
  EXPECT_EQ(vectors.length(), 0u);
  EXPECT_EQ(doubles.length(), 0u);
  EXPECT_EQ(ints.length(), 0u);
  EXPECT_TRUE(vectors.setLength(2));
  vectors[1] = MVector(1, 2, 3);
  EXPECT_TRUE(vectors.setLength(3));
  EXPECT_EQ(vectors.length(), 3u);
  EXPECT_EQ(vectors[1].z, 3.0);
  ints.setLength(4);
  ints[3] = -7;
  ints.setLength(4);
  EXPECT_EQ(ints[3], -7);
  doubles.setLength(5);
  doubles.setLength(1);
  EXPECT_EQ(doubles.length(), 1u);
}

TEST(MObjectTest, NullAndTypes) {
  EXPECT_TRUE(MObject().isNull());
  EXPECT_TRUE(MObject::kNullObj.isNull());
  EXPECT_EQ(MObject().apiType(), MFn::kInvalid);
  // A null object has the type kInvalid and still does not support the function set kInvalid, so
  // hasFn is more than a comparison of types.
  EXPECT_FALSE(MObject().hasFn(MFn::kInvalid));

  zykhost::scene s;
  const MObject n = s.add_node(s.world(), "nParticleShape1", MFn::kNParticle);
  EXPECT_EQ(n.apiType(), MFn::kNParticle);
  EXPECT_TRUE(n.hasFn(MFn::kNParticle));
  EXPECT_TRUE(n.hasFn(MFn::kParticle));  // an nParticle is a particle too
  EXPECT_FALSE(n.hasFn(MFn::kTransform));
  // The relation goes one way: an nParticle passes as a particle, a plain particle does not pass
  // as an nParticle.
  EXPECT_FALSE(s.add_node(s.world(), "particleShape1", MFn::kParticle).hasFn(MFn::kNParticle));
}

// std::vector moves its elements when it grows only if their move cannot throw, and copies them
// otherwise, hence the compile-time checks. The name read at the end shows that two moves still
// lead to the same node, not just to one of the same type.
TEST(MObjectTest, MovesKeepTheObject) {
  static_assert(std::is_nothrow_move_constructible_v<MObject>);
  static_assert(std::is_nothrow_move_assignable_v<MObject>);
  zykhost::scene s;
  MObject mesh = s.add_node(s.world(), "mesh1", MFn::kMesh);
  MObject moved(std::move(mesh));
  EXPECT_EQ(moved.apiType(), MFn::kMesh);
  MObject assigned;
  assigned = std::move(moved);
  EXPECT_EQ(assigned.apiType(), MFn::kMesh);
  EXPECT_EQ(text(MFnDependencyNode(assigned).name()), "mesh1");
}

/// A scene of two particle objects, an nParticle and a mesh, current for the test.
class SceneTest : public testing::Test {
 protected:
  // The order of the add_node calls is the order of siblings in the expected walks, so a node
  // added or moved here changes those lists. The seven nodes and the world make the eight visits
  // that a full walk counts.
  void SetUp() override {
    particle1 = s.add_node(s.world(), "particle1", MFn::kTransform);
    shape1 = s.add_node(particle1, "particleShape1", MFn::kParticle);
    const MObject particle10 = s.add_node(s.world(), "particle10", MFn::kTransform);
    s.add_node(particle10, "particleShape10", MFn::kParticle);
    const MObject n = s.add_node(s.world(), "nParticle1", MFn::kTransform);
    nshape = s.add_node(n, "nParticleShape1", MFn::kNParticle);
    s.add_node(s.world(), "mesh1", MFn::kMesh);
    zykhost::set_current_scene(s);
  }

  // One step of a walk. The comparison operator is what lets EXPECT_EQ compare whole vectors of
  // visits, order included.
  struct visit {
    std::string path;
    int type;
    bool operator==(const visit& o) const { return path == o.path && type == o.type; }
  };

  // Records each node that the iterator stops at. A new iterator already stands on its first node,
  // so the loop reads before it calls next. The filter kInvalid lets every node through.
  static std::vector<visit> walk(MItDag::TraversalType order, MFn::Type filter) {
    std::vector<visit> visits;
    for (MItDag it(order, filter); !it.isDone(); it.next()) {
      visits.push_back({text(it.fullPathName()), it.currentItem().apiType()});
    }
    return visits;
  }

  // Google Test builds a new fixture for each test, so attributes set on these nodes do not carry
  // over to another test.
  zykhost::scene s;
  MObject particle1, shape1, nshape;
};

// The bar separates names in a path, so a name that held one would make paths ambiguous. The
// explicit length 3 is needed to get the zero byte into the string, because the constructor
// without it stops at that byte.
TEST_F(SceneTest, NodeNamesMustBeNonEmptyWithoutBarsOrZeroBytes) {
  for (const std::string& name : {std::string(), std::string("a|b"), std::string("a\0b", 3)}) {
    EXPECT_THROW(s.add_node(s.world(), name, MFn::kTransform), zykhost::host_error) << name;
  }
  EXPECT_EQ(walk(MItDag::kDepthFirst, MFn::kInvalid).size(), 8u);  // nothing added
}

// A child comes before its parent's next sibling, and siblings come in the order they were added.
// The world is visited too, with an empty path rather than "|".
TEST_F(SceneTest, DepthFirstWalkStartsAtTheWorldWithTheEmptyPath) {
  const std::vector<visit> expected = {
      {"", MFn::kWorld},
      {"|particle1", MFn::kTransform},
      {"|particle1|particleShape1", MFn::kParticle},
      {"|particle10", MFn::kTransform},
      {"|particle10|particleShape10", MFn::kParticle},
      {"|nParticle1", MFn::kTransform},
      {"|nParticle1|nParticleShape1", MFn::kNParticle},
      {"|mesh1", MFn::kMesh},
  };
  EXPECT_EQ(walk(MItDag::kDepthFirst, MFn::kInvalid), expected);
}

// Breadth first gives all four children of the world before any shape. The filter chooses which
// nodes are reported, not where the walk goes: the shapes are found although their transforms do
// not match, and kParticle matches the nParticle shape as well.
TEST_F(SceneTest, BreadthFirstAndFilteredWalks) {
  const std::vector<visit> breadth = {
      {"", MFn::kWorld},
      {"|particle1", MFn::kTransform},
      {"|particle10", MFn::kTransform},
      {"|nParticle1", MFn::kTransform},
      {"|mesh1", MFn::kMesh},
      {"|particle1|particleShape1", MFn::kParticle},
      {"|particle10|particleShape10", MFn::kParticle},
      {"|nParticle1|nParticleShape1", MFn::kNParticle},
  };
  EXPECT_EQ(walk(MItDag::kBreadthFirst, MFn::kInvalid), breadth);
  const std::vector<visit> particles = {
      {"|particle1|particleShape1", MFn::kParticle},
      {"|particle10|particleShape10", MFn::kParticle},
      {"|nParticle1|nParticleShape1", MFn::kNParticle},
  };
  EXPECT_EQ(walk(MItDag::kDepthFirst, MFn::kParticle), particles);
}

// Stepping past the end is an error that can be seen, not a wrap to the start: the item is null
// and next returns kFailure.
TEST_F(SceneTest, DoneIteratorGivesNullItem) {
  MItDag it;
  while (!it.isDone()) it.next();
  MStatus status;
  EXPECT_TRUE(it.currentItem(&status).isNull());
  EXPECT_EQ(status, MStatus::kFailure);
  EXPECT_EQ(it.next(), MStatus::kFailure);
}

TEST_F(SceneTest, CurrentItemIsTheSceneNode) {
  MItDag it;
  // Two steps lead from the world to |particle1 and then to its shape, which also shows that the
  // default order is depth first.
  it.next();
  it.next();
  MObject item = it.currentItem();
  MFnDependencyNode node(item);
  EXPECT_EQ(text(node.name()), "particleShape1");
}

// Asking for an attribute that the node lacks gives a plug that can still be called. Each read
// through it reports failure and has no other effect.
TEST_F(SceneTest, MissingAttributeGivesNullPlug) {
  MFnDependencyNode node(nshape);
  MStatus status;
  const MPlug plug = node.findPlug("position", &status);
  EXPECT_TRUE(plug.isNull());
  EXPECT_EQ(status, MStatus::kInvalidParameter);

  // Starts as a real object, so that a getValue which cleared its argument on failure would be
  // noticed.
  MObject untouched = nshape;
  EXPECT_FALSE(plug.getValue(untouched));
  EXPECT_EQ(untouched.apiType(), MFn::kNParticle);
  MObject stays_null;
  plug.getValue(stays_null, MDGContext::fsNormal);
  EXPECT_TRUE(stays_null.isNull());

  EXPECT_EQ(plug.asDouble(MDGContext::fsNormal, &status), 0.0);
  EXPECT_EQ(status, MStatus::kInvalidParameter);
}

// The type of the data object follows the setter used: vectors give vector array data and doubles
// give double array data. The type numbers are pinned along with the names.
TEST_F(SceneTest, GetValueGivesDataObjectsOfTheAttributesType) {
  s.set_vectors(nshape, "position", {{1, 2, 3}, {4, 5, 6}});
  s.set_doubles(nshape, "particleId", {7.0, 12.9, -0.5});
  s.set_number(nshape, "opacity", 0.25);
  MFnDependencyNode node(nshape);

  MObject vectors;
  EXPECT_TRUE(node.findPlug("position").getValue(vectors));
  EXPECT_EQ(vectors.apiType(), MFn::kVectorArrayData);
  EXPECT_EQ(static_cast<int>(vectors.apiType()), 593);
  MFnVectorArrayData vector_data(vectors);
  EXPECT_EQ(vector_data.length(), 2u);
  MVectorArray positions;
  EXPECT_TRUE(vector_data.copyTo(positions));
  ASSERT_EQ(positions.length(), 2u);
  EXPECT_EQ(positions[1].x, 4.0);
  EXPECT_EQ(positions[1].z, 6.0);

  MObject doubles;
  EXPECT_TRUE(node.findPlug("particleId").getValue(doubles));
  EXPECT_EQ(static_cast<int>(doubles.apiType()), 572);
  MFnDoubleArrayData double_data(doubles);
  ASSERT_EQ(double_data.length(), 3u);
  // The data object keeps the fraction, 12.9. Truncation to whole ids happens in
  // MFnParticleSystem, not here.
  EXPECT_EQ(double_data[1], 12.9);
  MDoubleArray ids;
  EXPECT_TRUE(double_data.copyTo(ids));
  EXPECT_EQ(ids.length(), 3u);
  EXPECT_EQ(ids[2], -0.5);

  // A number attribute gives no data object, but reads with asDouble.
  MObject none;
  // Arrays and numbers are read by different calls. getValue fails on the number and leaves the
  // object null, and asDouble on the array attribute gives 0.0.
  EXPECT_FALSE(node.findPlug("opacity").getValue(none));
  EXPECT_TRUE(none.isNull());
  EXPECT_EQ(node.findPlug("opacity").asDouble(), 0.25);
  EXPECT_EQ(node.findPlug("position").asDouble(), 0.0);
}

// There are three separate copies: the attribute, the data object taken from it and the array that
// copyTo fills. The test changes the first and the last in turn and checks that the others stay as
// they were.
TEST_F(SceneTest, DataObjectIsACopy) {
  s.set_vectors(nshape, "position", {{1, 2, 3}});
  s.set_doubles(nshape, "opacityPP", {0.5});
  MFnDependencyNode node(nshape);
  MObject vectors, doubles;
  node.findPlug("position").getValue(vectors);
  node.findPlug("opacityPP").getValue(doubles);

  // Setting the attributes afterwards changes neither data object.
  s.set_vectors(nshape, "position", {{9, 9, 9}, {8, 8, 8}});
  s.set_doubles(nshape, "opacityPP", {0.1, 0.2});
  MVectorArray positions;
  MFnVectorArrayData(vectors).copyTo(positions);
  ASSERT_EQ(positions.length(), 1u);
  EXPECT_EQ(positions[0].x, 1.0);
  MDoubleArray opacities;
  MFnDoubleArrayData(doubles).copyTo(opacities);
  ASSERT_EQ(opacities.length(), 1u);
  EXPECT_EQ(opacities[0], 0.5);

  // Changing what copyTo filled changes neither the data object nor the attribute.
  positions[0] = MVector(7, 7, 7);
  opacities[0] = 0.75;
  MVectorArray again;
  MFnVectorArrayData(vectors).copyTo(again);
  EXPECT_EQ(again[0].x, 1.0);
  EXPECT_EQ(MFnDoubleArrayData(doubles)[0], 0.5);
  // A data object fetched anew does see the change: two vectors starting with 9, where the older
  // object still gives one vector starting with 1.
  MObject current;
  node.findPlug("position").getValue(current);
  MFnVectorArrayData(current).copyTo(again);
  ASSERT_EQ(again.length(), 2u);
  EXPECT_EQ(again[0].x, 9.0);
}

// A function set on the wrong kind of object, or on a null one, reports kInvalidParameter and
// reads as empty. A failed copyTo leaves the target alone, so kept still has length 2 and the
// caller must look at the status, not at the length.
TEST_F(SceneTest, ArrayDataFunctionSetsOnOtherObjectsReadEmpty) {
  s.set_doubles(nshape, "opacityPP", {0.5});
  MObject doubles;
  MFnDependencyNode(nshape).findPlug("opacityPP").getValue(doubles);
  MStatus status;
  MFnVectorArrayData as_vectors(doubles, &status);
  EXPECT_EQ(status, MStatus::kInvalidParameter);
  EXPECT_EQ(as_vectors.length(), 0u);
  MVectorArray kept;
  kept.setLength(2);
  EXPECT_FALSE(as_vectors.copyTo(kept));
  EXPECT_EQ(kept.length(), 2u);
  MObject null;
  MFnDoubleArrayData from_null(null, &status);
  EXPECT_EQ(status, MStatus::kInvalidParameter);
  EXPECT_EQ(from_null.length(), 0u);
}

// Each getter reads one attribute by name: rgb reads rgbPP, opacity reads opacityPP and
// particleIds reads particleId. Ids are stored as doubles and lose their fraction on the way out,
// so 12.9 gives 12 and -0.5 gives 0.
TEST_F(SceneTest, ParticleSystemReadsTheAttributes) {
  s.set_vectors(shape1, "position", {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}});
  s.set_vectors(shape1, "velocity", {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}});
  s.set_vectors(shape1, "rgbPP", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  s.set_doubles(shape1, "opacityPP", {1, 0.5, 0.25});
  s.set_doubles(shape1, "particleId", {7.0, 12.9, -0.5});
  MFnParticleSystem particles(shape1);
  EXPECT_EQ(particles.count(), 3u);
  MVectorArray positions, velocities, colours;
  MDoubleArray opacities;
  MIntArray ids;
  particles.position(positions);
  particles.velocity(velocities);
  particles.rgb(colours);
  particles.opacity(opacities);
  particles.particleIds(ids);
  ASSERT_EQ(positions.length(), 3u);
  EXPECT_EQ(positions[2].y, 5.0);
  ASSERT_EQ(velocities.length(), 3u);
  EXPECT_EQ(velocities[1].y, 2.0);
  ASSERT_EQ(colours.length(), 3u);
  EXPECT_EQ(colours[2].z, 1.0);
  ASSERT_EQ(opacities.length(), 3u);
  EXPECT_EQ(opacities[1], 0.5);
  ASSERT_EQ(ids.length(), 3u);
  EXPECT_EQ(ids[0], 7);
  EXPECT_EQ(ids[1], 12);
  EXPECT_EQ(ids[2], 0);

  // The arrays are the caller's own: changing them leaves the attributes as they were.
  positions[2] = MVector(-1, -1, -1);
  opacities[1] = 0.0;
  MVectorArray positions_again;
  MDoubleArray opacities_again;
  particles.position(positions_again);
  particles.opacity(opacities_again);
  EXPECT_EQ(positions_again[2].y, 5.0);
  EXPECT_EQ(opacities_again[1], 0.5);
}

// The fraction goes first, then the low 32 bits are kept as a signed number: 3e9 - 4294967296 =
// -1294967296, and 4294967303 - 4294967296 = 7. 2147483647.5 truncates to the largest int and does
// not wrap. NaN and the infinities give 0. A plain cast to int would be undefined for the values
// out of range.
TEST_F(SceneTest, ParticleIdsTruncateTowardZeroAndKeepTheLowBitsOutsideTheRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    int id;
  } cases[] = {{-1.7, -1},         {65535.9, 65535},
               {3e9, -1294967296}, {-3e9, 1294967296},
               {4294967303.0, 7},  {-4295037296.0, -70000},
               {1e20, 1661992960}, {-1e20, -1661992960},
               {std::nan(""), 0},  {inf, 0},
               {-inf, 0},          {2147483647.5, 2147483647}};
  std::vector<double> values;
  for (const auto& c : cases) values.push_back(c.value);
  s.set_doubles(shape1, "particleId", values);
  MIntArray ids;
  MFnParticleSystem(shape1).particleIds(ids);
  ASSERT_EQ(ids.length(), std::size(cases));
  for (unsigned int i = 0; i < ids.length(); ++i) EXPECT_EQ(ids[i], cases[i].id) << cases[i].value;
}

// These getters empty the caller's array when the attribute is missing or holds another type,
// unlike a failed copyTo, which keeps it. colours starts with 5 elements to show that old contents
// do not survive. count() is still 2, the length of position.
TEST_F(SceneTest, ParticleSystemGivesEmptyArraysForMissingOrOtherTypedAttributes) {
  s.set_vectors(shape1, "position", {{0, 0, 0}, {1, 1, 1}});
  s.set_doubles(shape1, "rgbPP", {1, 2});           // not vector data
  s.set_vectors(shape1, "opacityPP", {{1, 1, 1}});  // not double data
  MFnParticleSystem particles(shape1);
  MVectorArray velocities, colours;
  MDoubleArray opacities;
  MIntArray ids;
  colours.setLength(5);
  particles.velocity(velocities);
  particles.rgb(colours);
  particles.opacity(opacities);
  particles.particleIds(ids);
  EXPECT_EQ(particles.count(), 2u);
  EXPECT_EQ(velocities.length(), 0u);
  EXPECT_EQ(colours.length(), 0u);
  EXPECT_EQ(opacities.length(), 0u);
  EXPECT_EQ(ids.length(), 0u);
}

TEST_F(SceneTest, ArrayStorageRunsOutUnderAnAllocationLimit) {
  s.set_vectors(shape1, "position", {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}});
  s.set_doubles(shape1, "opacityPP", {1, 0.5, 0.25});
  MObject vector_data, double_data;
  // The data objects are fetched before the limit starts, so that it is met by the array calls
  // under test alone.
  MFnDependencyNode(shape1).findPlug("position").getValue(vector_data);
  MFnDependencyNode(shape1).findPlug("opacityPP").getValue(double_data);
  MVectorArray vectors, copied_vectors;
  MDoubleArray doubles, copied_doubles;
  MIntArray ints;
  {
    // The count is shared by all array types: the vector array takes the one allocation, after
    // which the double and int arrays get none. The limit holds for the life of this object, and
    // the closing brace ends it.
    const zykhost::array_allocation_limit limit(1);
    EXPECT_TRUE(vectors.setLength(4));  // the one allocation left
    EXPECT_TRUE(vectors.setLength(1));  // within what is allocated: no allocation
    EXPECT_TRUE(vectors.setLength(3));
    EXPECT_EQ(doubles.setLength(2), MStatus::kInsufficientMemory);
    EXPECT_EQ(ints.setLength(2), MStatus::kInsufficientMemory);
    EXPECT_EQ(MFnVectorArrayData(vector_data).copyTo(copied_vectors), MStatus::kInsufficientMemory);
    EXPECT_EQ(MFnDoubleArrayData(double_data).copyTo(copied_doubles), MStatus::kInsufficientMemory);
    // This getter reports the shortage by throwing, where setLength and copyTo return a status. A
    // caller that has to survive low memory must handle both.
    EXPECT_THROW(MFnParticleSystem(shape1).opacity(doubles), std::bad_alloc);
    EXPECT_EQ(doubles.length(), 0u);
    EXPECT_EQ(ints.length(), 0u);
    EXPECT_EQ(copied_vectors.length(), 0u);
    EXPECT_EQ(copied_doubles.length(), 0u);
    // Three vectors fit into the storage for four made above, so the copy succeeds although
    // nothing more can be allocated.
    EXPECT_TRUE(MFnVectorArrayData(vector_data).copyTo(vectors));  // fits in what is there
    EXPECT_EQ(vectors[2].z, 6.0);
  }
  // The arrays that failed are still usable once the limit is gone.
  EXPECT_TRUE(ints.setLength(2));
  EXPECT_TRUE(MFnDoubleArrayData(double_data).copyTo(copied_doubles));
  MFnParticleSystem(shape1).opacity(doubles);
  EXPECT_EQ(doubles.length(), 3u);
}

// A transform is refused even though its child is a particle shape: the function set does not look
// below the node it is given.
TEST_F(SceneTest, ParticleSystemRefusesOtherNodes) {
  MStatus status;
  MFnParticleSystem on_transform(particle1, &status);
  EXPECT_EQ(status, MStatus::kInvalidParameter);
  EXPECT_EQ(on_transform.count(), 0u);
  MFnParticleSystem on_nparticle(nshape, &status);
  EXPECT_TRUE(status);
}

/// Runs work on a thread with a 64 KiB stack, which recursion as deep as a chain of a few
/// thousand nodes overflows.
void run_on_small_stack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  // These assertions return from this helper and not from the calling test, which goes on to its
  // own checks.
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 64 * 1024), 0);
  pthread_t thread;
  // A lambda without captures converts to the plain function pointer that pthread_create takes, so
  // the work has to travel through the void pointer.
  auto entry = [](void* w) -> void* {
    (*static_cast<const std::function<void()>*>(w))();
    return nullptr;
  };
  const int created =
      pthread_create(&thread, &attributes, entry, const_cast<std::function<void()>*>(&work));
  pthread_attr_destroy(&attributes);
  // Checked before the join, since the thread id means nothing if no thread was created.
  ASSERT_EQ(created, 0);
  // The join keeps work, which is passed by address, alive while the thread uses it, and makes
  // what the thread wrote visible to the caller.
  pthread_join(thread, nullptr);
}

// The walk and the release of the scene take one node at a time, so a chain of any depth
// fits on the stack.
TEST(DeepSceneTest, ChainIsWalkedDepthFirstAndReleasedOnASmallStack) {
  constexpr std::size_t depth = 4000;
  // Lengths are kept instead of the paths, which would add up to about 16 MB: 0 + 2 + ... + 8000
  // bytes.
  std::vector<std::size_t> path_lengths;  // of each visit, in walk order
  std::string deepest_path, last_path;
  run_on_small_stack([&] {
    zykhost::scene s;
    MObject parent = s.world();
    for (std::size_t i = 0; i < depth; ++i) parent = s.add_node(parent, "c", MFn::kTransform);
    // Added after the chain, so the walk has to come back from the deepest node to the world to
    // find it.
    s.add_node(s.world(), "leaf", MFn::kMesh);
    zykhost::set_current_scene(s);
    for (MItDag it; !it.isDone(); it.next()) {
      const MString path = it.fullPathName();
      // The size is the number of visits before this one. The world is visit 0, so visit 4000 is
      // the last node of the chain.
      if (path_lengths.size() == depth) deepest_path = path.asChar();
      last_path = path.asChar();
      path_lengths.push_back(path.length());
    }
    // Replaces the current scene while still on the small stack, so that the chain is released
    // here, when s goes out of scope, and not later on a larger stack.
    zykhost::set_current_scene(zykhost::scene());
  });

  std::vector<std::size_t> expected_lengths;  // "", "|c", "|c|c", ..., then "|leaf"
  // Each level adds the two bytes of "|c", which gives 0, 2, ... 8000 for the world and the 4000
  // nodes.
  for (std::size_t i = 0; i <= depth; ++i) expected_lengths.push_back(2 * i);
  expected_lengths.push_back(5);
  EXPECT_EQ(path_lengths, expected_lengths);
  std::string chain;
  for (std::size_t i = 0; i < depth; ++i) chain += "|c";
  EXPECT_EQ(deepest_path, chain);
  EXPECT_EQ(last_path, "|leaf");
}

}  // namespace
