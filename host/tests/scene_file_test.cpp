// Scene files: what a good file gives, and the one message of every malformed one.

#include <zykhost/fountain.h>
#include <zykhost/host_error.h>
#include <zykhost/scene.h>
#include <zykhost/scene_file.h>

#include <maya/MFnDependencyNode.h>
#include <maya/MFnParticleSystem.h>
#include <maya/MItDag.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "node_arrays.hpp"

using zyk_test::doubles;
using zyk_test::vectors;

namespace {

// The characters are copied, so == compares contents and the result stays valid after a temporary
// MString, such as the one from fullPathName(), is gone.
std::string text(const MString& s) {
  return s.asChar();
}

/// The message a scene text is refused with, or "" when it loads.
std::string refusal(const std::string& scene_text) {
  // Only a host_error becomes a message. Any other exception passes through and fails the running
  // test, so a wrong exception type is not mistaken for a refusal.
  try {
    zykhost::parse_scene_text(scene_text, "scene.json");
  } catch (const zykhost::host_error& e) {
    return e.what();
  }
  return "";
}

/// The node at the given full path of the current scene (null if none).
MObject find(const std::string& path) {
  // The walk covers the scene last given to set_current_scene, so a test sets one before it looks
  // for a node. The whole path has to match, as in "|particle1|particleShape1", and the first
  // match ends the walk.
  for (MItDag it; !it.isDone(); it.next()) {
    if (text(it.fullPathName()) == path) return it.currentItem();
  }
  return MObject();
}

// Reads an attribute that holds a single number; array attributes go through doubles() and
// vectors() instead.
double number(MObject node, const char* attribute) {
  return MFnDependencyNode(node).findPlug(attribute).asDouble();
}

/// A scene with one node of the given JSON fields.
std::string one_node(const std::string& fields) {
  // The fields are pasted in as written, so the caller supplies quotes and commas and can leave
  // them wrong on purpose. The text before them is 12 characters long, which the columns expected
  // in malformed_files depend on.
  return "{\"nodes\": [{" + fields + "}]}";
}

/// A scene with one particle node with the given attributes.
std::string attributes(const std::string& list) {
  // The list starts at column 61, after 12 characters from one_node and 48 from here. In
  // "opacity": 1e309 the number begins 11 characters further on, at column 72, as malformed_files
  // expects. Rewording this text, even by a space, shifts such columns.
  return one_node("\"name\": \"p\", \"type\": \"particle\", \"attributes\": {" + list + "}");
}

// One row of malformed_files: a scene text that must be refused and the message it must give.
struct malformed {
  // Label of the row, shown with a failure, since the rows share the same EXPECT lines.
  const char* what;
  std::string text;
  // A final space marks this as only the beginning of the expected message; otherwise the whole
  // message must match. It must not be empty, because the test reads its last character.
  std::string message;
};

// This string and the two after it must stay above malformed_files: objects in one file are
// initialised in the order of their definition, and the table builds its messages from them.
const std::string number_please = "expected a number (or \"nan\", \"inf\", \"-inf\")";
const std::string value_please =
    "expected a number, {\"vectors\": [[x, y, z], ...]} or {\"doubles\": [d, ...]}";
// Used alone when a numeric type is refused, and in brackets after the name when a type name is
// unknown.
const std::string type_please =
    "expected \"transform\", \"particle\", \"nParticle\", \"mesh\", \"locator\" or an integer "
    "API type from 0 to 1023";

// Syntax errors and numbers too large for a double are placed by line and column, counted from 1;
// the other rows name the element, with indices from 0, so vectors[1] is the second vector.
// Columns count characters, not bytes: the two-byte letter in the third row takes one column,
// which puts the x at 8 rather than 9. Limits are tried just outside the range, as with type 1024
// and type -1.
const malformed malformed_files[] = {
    {"not JSON", "{\n  \"nodes\": [,]\n}", "scene.json:2:13: not valid JSON: "},
    {"empty file", "", "scene.json:1:1: not valid JSON: "},
    {"column counts characters", "{\"n\xC3\xA4\": x}", "scene.json:1:8: not valid JSON: "},
    {"not an object", "[]", "scene.json: top level: expected an object holding \"nodes\""},
    {"no nodes", "{}", "scene.json: top level: expected \"nodes\", an array of nodes"},
    {"unknown top key", "{\"nodes\": [], \"node\": 1}",
     "scene.json: top level: unknown key \"node\" (expected \"nodes\")"},
    {"nodes not an array", "{\"nodes\": {}}", "scene.json: nodes: expected an array of nodes"},
    {"node not an object", "{\"nodes\": [3]}",
     "scene.json: nodes[0]: expected a node object with \"name\" and \"type\""},
    {"missing name", one_node("\"type\": \"transform\""),
     "scene.json: nodes[0]: expected \"name\", the node's name"},
    {"name of wrong type", one_node("\"name\": 5, \"type\": \"transform\""),
     "scene.json: nodes[0].name: expected a non-empty text without '|'"},
    {"name with a bar", one_node("\"name\": \"a|b\", \"type\": \"transform\""),
     "scene.json: nodes[0].name: expected a non-empty text without '|'"},
    {"missing type", one_node("\"name\": \"a\""),
     "scene.json: nodes[0]: expected \"type\", the node's type"},
    {"unknown type name", one_node("\"name\": \"a\", \"type\": \"nparticle\""),
     "scene.json: nodes[0].type: unknown node type \"nparticle\" (" + type_please + ")"},
    {"type out of range", one_node("\"name\": \"a\", \"type\": 1024"),
     "scene.json: nodes[0].type: " + type_please},
    {"negative type", one_node("\"name\": \"a\", \"type\": -1"),
     "scene.json: nodes[0].type: " + type_please},
    {"fractional type", one_node("\"name\": \"a\", \"type\": 310.5"),
     "scene.json: nodes[0].type: " + type_please},
    {"misspelt key", one_node("\"name\": \"a\", \"type\": \"transform\", \"childern\": []"),
     "scene.json: nodes[0]: unknown key \"childern\" (expected \"name\", \"type\", "
     "\"children\", \"attributes\", \"generate\")"},
    {"children not an array", one_node("\"name\": \"a\", \"type\": \"transform\", \"children\": 1"),
     "scene.json: nodes[0].children: expected an array of nodes"},
    {"vectors of 2 numbers, nested",
     "{\"nodes\": [{\"name\": \"t\", \"type\": \"transform\", \"children\": ["
     "{\"name\": \"m\", \"type\": \"mesh\"},"
     "{\"name\": \"p\", \"type\": \"particle\", \"attributes\": "
     "{\"position\": {\"vectors\": [[0, 0, 0], [1, 2]]}}}]}]}",
     "scene.json: nodes[0].children[1].attributes.position.vectors[1]: expected an array of 3 "
     "numbers"},
    {"vector component not a number", attributes("\"v\": {\"vectors\": [[0, \"x\", 0]]}"),
     "scene.json: nodes[0].attributes.v.vectors[0][1]: " + number_please},
    {"vectors not an array", attributes("\"v\": {\"vectors\": 1}"),
     "scene.json: nodes[0].attributes.v.vectors: expected an array of vectors [x, y, z]"},
    {"doubles not an array", attributes("\"d\": {\"doubles\": {}}"),
     "scene.json: nodes[0].attributes.d.doubles: expected an array of numbers"},
    {"double not a number", attributes("\"d\": {\"doubles\": [1, null]}"),
     "scene.json: nodes[0].attributes.d.doubles[1]: " + number_please},
    {"unknown number text", attributes("\"opacity\": \"NaN\""),
     "scene.json: nodes[0].attributes.opacity: " + value_please},
    {"attribute of another kind", attributes("\"ids\": {\"ints\": [1]}"),
     "scene.json: nodes[0].attributes.ids: " + value_please},
    {"attribute with two kinds", attributes("\"x\": {\"doubles\": [], \"vectors\": []}"),
     "scene.json: nodes[0].attributes.x: " + value_please},
    {"attributes not an object", one_node("\"name\": \"a\", \"type\": 1, \"attributes\": []"),
     "scene.json: nodes[0].attributes: expected an object of attributes"},
    {"generate without count", one_node("\"name\": \"a\", \"type\": 1, \"generate\": {}"),
     "scene.json: nodes[0].generate: expected {\"count\": N, \"seed\": S}"},
    {"negative count", one_node("\"name\": \"a\", \"type\": 1, \"generate\": {\"count\": -1}"),
     "scene.json: nodes[0].generate.count: expected a whole number from 0 to 4294967295"},
    {"seed as text",
     one_node("\"name\": \"a\", \"type\": 1, \"generate\": {\"count\": 1, \"seed\": \"1\"}"),
     "scene.json: nodes[0].generate.seed: expected a whole number from 0 to "
     "18446744073709551615"},
    {"number too large for a double", attributes("\"opacity\": 1e309"),
     "scene.json:1:72: the number 1e309 is too large for a double"},
    {"negative number too large, in a vector", attributes("\"v\": {\"vectors\": [[0, -2e400, 0]]}"),
     "scene.json:1:83: the number -2e400 is too large for a double"},
    {"top-level key twice", "{\"nodes\": [], \"nodes\": []}",
     "scene.json: top level: the key \"nodes\" is given twice"},
    {"node key twice", one_node("\"name\": \"a\", \"type\": 1, \"name\": \"b\""),
     "scene.json: nodes[0]: the key \"name\" is given twice"},
    {"attribute twice, nested",
     "{\"nodes\": [{\"name\": \"t\", \"type\": 1, \"children\": [{\"name\": \"m\", \"type\": 1}, "
     "{\"name\": \"p\", \"type\": 1, \"attributes\": {\"opacity\": 1, \"opacity\": 0.5}}]}]}",
     "scene.json: nodes[0].children[1].attributes: the key \"opacity\" is given twice"},
    {"zero byte in a name", one_node("\"name\": \"a\\u0000b\", \"type\": 1"),
     "scene.json: nodes[0].name: a node name must not hold a zero byte"},
    {"unknown generate key",
     one_node("\"name\": \"a\", \"type\": 1, \"generate\": {\"count\": 1, \"speed\": 1}"),
     "scene.json: nodes[0].generate: unknown key \"speed\" (expected \"count\", \"seed\")"},
};

TEST(SceneFileTest, MalformedFilesAreRefusedWithOneMessage) {
  for (const malformed& m : malformed_files) {
    SCOPED_TRACE(m.what);
    const std::string message = refusal(m.text);
    if (m.message.back() == ' ') {  // a JSON syntax error: the parser's explanation follows
      // Only the beginning is compared, because the rest is the parser's own wording. If the
      // message is shorter than expected, substr returns all of it and the comparison fails
      // without throwing.
      EXPECT_EQ(message.substr(0, m.message.size()), m.message) << message;
      // Some explanation has to follow the position; the bare beginning is not enough.
      EXPECT_GT(message.size(), m.message.size());
    } else {
      EXPECT_EQ(message, m.message);
    }
  }
}

TEST(SceneFileTest, ARefusedFileLeavesTheCurrentSceneAlone) {
  // A known scene is made current first, so that its nodes can show whether the failed load
  // replaced it.
  zykhost::set_current_scene(zykhost::make_fountain_scene(3));
  EXPECT_THROW(zykhost::load_scene_file(ZYK_EXAMPLES_DIR "/no_such_scene.json"),
               zykhost::host_error);
  // find() searches the current scene, so a shape that is still there means the fountain scene is
  // still in place.
  EXPECT_FALSE(find("|nParticle1|nParticleShape1").isNull());
}

TEST(SceneFileTest, NestingIsBoundedInsteadOfOverflowingTheStack) {
  // A chain of transforms `depth` levels deep.
  auto chain = [](int depth) {
    // Each level opens a node with a children array, and the second loop closes as many. chain(1)
    // gives one transform whose children array is empty, so the text is valid JSON at any depth
    // and only the nesting can be refused.
    std::string text = "{\"nodes\": [";
    for (int i = 0; i < depth; ++i)
      text += "{\"name\": \"n\", \"type\": \"transform\", \"children\": [";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text + "]}";
  };
  // The limit is tested on both sides: 1000 levels load and 1001 do not. The chain of 100000 must
  // end in the same message too, where unbounded recursion could use up the stack.
  EXPECT_EQ(refusal(chain(1000)), "");
  EXPECT_EQ(refusal(chain(1001)), "scene.json: nodes nested more than 1000 levels deep");
  EXPECT_EQ(refusal(chain(100000)), "scene.json: nodes nested more than 1000 levels deep");
}

TEST(SceneFileTest, FileThatCannotBeOpenedIsNamedWithTheReason) {
  // The first reason is the system's text for a missing file. The folder has a wording of its own,
  // so the two failures can be told apart.
  const struct {
    std::string path, message;
  } cases[] = {
      {"/no/such/scene.json",
       "/no/such/scene.json: cannot open the scene file: No such file or directory"},
      {ZYK_EXAMPLES_DIR, ZYK_EXAMPLES_DIR ": cannot open the scene file: it is a folder"},
  };
  for (const auto& c : cases) {
    // The exception is caught by hand because EXPECT_THROW checks the type but does not hand over
    // the message.
    try {
      zykhost::load_scene_file(c.path);
      // Reached only when the load did not throw; without it such a case would pass unnoticed.
      ADD_FAILURE() << "loaded " << c.path;
    } catch (const zykhost::host_error& e) {
      // One side is a std::string, so this compares the characters and not two pointers.
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(SceneFileTest, ExampleFileLoads) {
  zykhost::set_current_scene(zykhost::load_scene_file(ZYK_EXAMPLES_DIR "/two_particles.json"));
  MObject shape = find("|particle1|particleShape1");
  // Stops the test here if the shape is missing or of another type, since the function set below
  // is attached to it.
  ASSERT_EQ(shape.apiType(), MFn::kParticle);
  EXPECT_EQ(find("|particle1").apiType(), MFn::kTransform);
  MFnParticleSystem particles(shape);
  EXPECT_EQ(particles.count(), 2u);
  MVectorArray positions;
  particles.position(positions);
  EXPECT_EQ(positions[1].y, 2.0);
  MIntArray ids;
  particles.particleIds(ids);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(number(shape, "colorGreen"), 1.0);
  EXPECT_EQ(doubles(shape, "opacityPP")[1], 0.5);
}

TEST(SceneFileTest, TypesByNameAndNumber) {
  zykhost::set_current_scene(zykhost::parse_scene_text(
      "{\"nodes\": [{\"name\": \"a\", \"type\": \"locator\"}, {\"name\": \"b\", \"type\": 600},"
      "{\"name\": \"c\", \"type\": \"nParticle\"}, {\"name\": \"d\", \"type\": \"mesh\"}]}",
      "scene.json"));
  // The cast lets the node's type be compared as a plain number, for types that are given here by
  // number and not by an MFn name.
  EXPECT_EQ(static_cast<int>(find("|a").apiType()), zykhost::locator_api_type);
  // A numeric type is kept as it is: 600 in the file is 600 on the node.
  EXPECT_EQ(static_cast<int>(find("|b").apiType()), 600);
  EXPECT_EQ(find("|c").apiType(), MFn::kNParticle);
  EXPECT_EQ(find("|d").apiType(), MFn::kMesh);
}

TEST(SceneFileTest, NumbersMayBeNanAndInfinities) {
  // JSON has no literal for NaN or the infinities, so the file writes them as quoted text. They
  // are tried in all three places a number can stand: a doubles array, a vector component and a
  // plain attribute.
  zykhost::set_current_scene(zykhost::parse_scene_text(
      attributes("\"d\": {\"doubles\": [\"nan\", \"inf\", \"-inf\", 1.5, -2]},"
                 "\"v\": {\"vectors\": [[\"inf\", 0, \"nan\"]]}, \"opacity\": \"-inf\""),
      "scene.json"));
  MObject p = find("|p");
  const MDoubleArray d = doubles(p, "d");
  // The length is asserted before indexing, so a short array ends the test instead of being read
  // past its end.
  ASSERT_EQ(d.length(), 5u);
  // NaN compares unequal to everything, itself included, so EXPECT_EQ could not be used.
  EXPECT_TRUE(std::isnan(d[0]));
  EXPECT_EQ(d[1], INFINITY);
  EXPECT_EQ(d[2], -INFINITY);
  EXPECT_EQ(d[3], 1.5);
  EXPECT_EQ(d[4], -2.0);
  const MVectorArray v = vectors(p, "v");
  ASSERT_EQ(v.length(), 1u);
  EXPECT_EQ(v[0].x, INFINITY);
  EXPECT_TRUE(std::isnan(v[0].z));
  EXPECT_EQ(number(p, "opacity"), -INFINITY);
}

TEST(SceneFileTest, GenerateGivesTheFountainAndKeepsListedAttributes) {
  // The node asks for 50 generated particles and also lists two attributes itself: opacity, and
  // rgbPP, which the fountain would otherwise fill.
  zykhost::set_current_scene(zykhost::parse_scene_text(
      one_node("\"name\": \"n\", \"type\": \"nParticle\", \"generate\": {\"count\": 50, \"seed\": "
               "9}, \"attributes\": {\"opacity\": 0.5, \"rgbPP\": {\"vectors\": []}}"),
      "scene.json"));
  MObject n = find("|n");
  EXPECT_EQ(vectors(n, "position").length(), 50u);
  EXPECT_EQ(vectors(n, "velocity").length(), 50u);
  EXPECT_EQ(doubles(n, "opacityPP").length(), 50u);
  const MDoubleArray ids = doubles(n, "particleId");
  ASSERT_EQ(ids.length(), 50u);
  // Ids run from 0 without gaps, here 0 to 49, in the order of the arrays.
  for (unsigned int i = 0; i < ids.length(); ++i) EXPECT_EQ(ids[i], i);
  EXPECT_EQ(number(n, "opacity"), 0.5);
  EXPECT_EQ(vectors(n, "rgbPP").length(), 0u);  // the listed value wins
}

/// The fountain's arrays of one node, flattened for comparison.
std::vector<double> fountain_values(unsigned int count, std::uint64_t seed) {
  // The scene is local, so the current scene is not touched and two calls share nothing but their
  // arguments.
  zykhost::scene s;
  MObject n = s.add_node(s.world(), "n", MFn::kNParticle);
  zykhost::generate_fountain(s, n, count, seed);
  std::vector<double> all;
  // Each particle adds nine numbers here and one more from opacityPP, so 200 particles flatten to
  // 2000. The ids are not included.
  for (const char* name : {"position", "velocity", "rgbPP"}) {
    const MVectorArray v = vectors(n, name);
    for (unsigned int i = 0; i < v.length(); ++i) all.insert(all.end(), {v[i].x, v[i].y, v[i].z});
  }
  const MDoubleArray o = doubles(n, "opacityPP");
  for (unsigned int i = 0; i < o.length(); ++i) all.push_back(o[i]);
  return all;
}

TEST(FountainTest, SameSeedSameParticles) {
  // The comparison is exact, with no tolerance: a seed must reproduce the same doubles. A
  // neighbouring seed must change at least one of them.
  EXPECT_EQ(fountain_values(200, 7), fountain_values(200, 7));
  EXPECT_NE(fountain_values(200, 7), fountain_values(200, 8));
  EXPECT_TRUE(fountain_values(0, 7).empty());
}

TEST(FountainTest, ParticlesRiseFromTheOriginAndFallBack) {
  zykhost::scene s = zykhost::make_fountain_scene(2000);
  zykhost::set_current_scene(s);
  MObject shape = find("|nParticle1|nParticleShape1");
  ASSERT_EQ(shape.apiType(), MFn::kNParticle);
  const MVectorArray p = vectors(shape, "position"), v = vectors(shape, "velocity"),
                     c = vectors(shape, "rgbPP");
  const MDoubleArray o = doubles(shape, "opacityPP");
  ASSERT_EQ(p.length(), 2000u);
  // A particle with a vertical velocity of exactly 0 counts as falling, so the two counts add up
  // to 2000.
  unsigned int rising = 0, falling = 0;
  double height = 0, spread = 0;
  for (unsigned int i = 0; i < p.length(); ++i) {
    EXPECT_GE(p[i].y, 0.0);
    height = std::max(height, p[i].y);
    // The distance from the vertical axis; y is left out because height tracks it.
    spread = std::max(spread, std::hypot(p[i].x, p[i].z));
    EXPECT_GE(o[i], 0.0);
    EXPECT_LE(o[i], 1.0);
    for (double channel : {c[i].x, c[i].y, c[i].z}) {
      EXPECT_GE(channel, 0.0);
      EXPECT_LE(channel, 1.0);
    }
    (v[i].y > 0 ? rising : falling) += 1;
  }
  // At least a quarter of the 2000 particles must be on each side, so the jet is seen both going
  // up and coming down.
  EXPECT_GT(rising, 500u);
  EXPECT_GT(falling, 500u);
  EXPECT_GT(height, 2 * spread);  // a jet: taller than it is wide
  EXPECT_EQ(number(shape, "opacity"), 1.0);
}

}  // namespace
