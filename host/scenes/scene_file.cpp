/*
 * Turns the JSON text of a scene file into a scene in two passes. parse_scene_text first has the
 * parser send its events to document_builder, which assembles the whole document in memory. It
 * then hands that document to scene_reader, which walks it from the top and adds each node below
 * its parent. Either pass stops at the first problem it finds; scene_reader builds the place in
 * its messages by passing a growing path down through its read methods.
 */
#include <zykhost/fountain.h>
#include <zykhost/host_error.h>
#include <zykhost/scene_file.h>

#include <maya/MFn.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace zykhost {
namespace {

using json = nlohmann::ordered_json;

struct type_name {
  const char* name;
  int api_type;
};

// read_type looks for an exact match, so "Mesh" is refused. A name added here must also go into
// expected_type, which spells the list out by hand.
constexpr type_name type_names[] = {
    {"transform", MFn::kTransform}, {"particle", MFn::kParticle},  {"nParticle", MFn::kNParticle},
    {"mesh", MFn::kMesh},           {"locator", locator_api_type},
};

constexpr const char* expected_type =
    "expected \"transform\", \"particle\", \"nParticle\", \"mesh\", \"locator\" or an integer API "
    "type from 0 to 1023";
constexpr const char* expected_number = "expected a number (or \"nan\", \"inf\", \"-inf\")";
constexpr const char* expected_value =
    "expected a number, {\"vectors\": [[x, y, z], ...]} or {\"doubles\": [d, ...]}";

/// Line and column (both from 1, the column in characters) of the byte at offset.
std::string line_and_column(const std::string& text, std::size_t offset) {
  // An error at the end of the text can lie past its last byte, hence the cut to the size. Only
  // bytes before the offset are counted: in a text of [, a line break, two spaces and ], offset 4
  // gives 2:3.
  offset = std::min(offset, text.size());
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      ++line;
      column = 1;
    } else if ((byte & 0xC0) != 0x80) {
      // UTF-8 continuation bytes have the form 10xxxxxx and add no column, so a two-byte é counts
      // once.
      ++column;
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}

/// The parser's explanation without its "[json.exception...] parse error at ...: " lead.
std::string explanation(const json::exception& e) {
  const std::string what = e.what();
  // Searching from "column " onwards finds the colon that ends the position. A message without
  // that word is cut at its first ": ", and one without such a colon is kept whole.
  const std::size_t column = what.find("column ");
  const std::size_t colon = what.find(": ", column == std::string::npos ? 0 : column);
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

/// Builds the JSON document from the parser's events, as the parser's own builder does,
/// but refuses what that one lets pass: a key given twice in one object (the later value
/// would silently win). Containers are tracked on a stack, not by recursion, so deep
/// nesting costs no stack.
class document_builder {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  // sax_parse calls these event methods; true lets the parse go on, false ends it and makes
  // sax_parse return false.
  bool null() { return add(nullptr); }
  bool boolean(bool value) { return add(value); }
  bool number_integer(number_integer_t value) { return add(value); }
  // The number kinds are kept apart because read_type and read_whole test for unsigned: 5 arrives
  // here, -5 as an integer and 5.0 as a float.
  bool number_unsigned(number_unsigned_t value) { return add(value); }
  bool number_float(number_float_t value, const string_t&) { return add(value); }
  bool string(string_t& value) { return add(std::move(value)); }
  // JSON text holds no binary values, but sax_parse demands this method of its handler.
  bool binary(binary_t& value) { return add(json::binary(std::move(value))); }

  // add leaves last_ at the new container and open pushes that pointer, so the two must run in
  // this order.
  bool start_object(std::size_t) { return add(json::object()) && open(); }
  bool key(string_t& name) {
    json& object = *open_.back();
    if (object.contains(name)) {
      problem_ = place() + ": the key \"" + name + "\" is given twice";
      return false;
    }
    // The value arrives in a later event; the name waits here until add stores it.
    keys_.back() = name;
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return add(json::array()) && open(); }
  bool end_array() { return close(); }

  /// A syntax error, or a number too large for a double: where it is and what.
  bool parse_error(std::size_t position, const std::string& token, const json::exception& e) {
    // 406 is the library's number overflow error. The position lies just past the token: for
    // [1e999], 6 minus 5 characters gives offset 1, shown as column 2.
    if (e.id == 406) {  // the number's start
      error_offset_ = position >= token.size() ? position - token.size() : 0;
      problem_ = "the number " + token + " is too large for a double";
    } else {
      // Here the position counts the bytes read, the last one included: in [1,] the parser stops
      // at the fourth byte, so the offset is 3 and the column 4.
      error_offset_ = position == 0 ? 0 : position - 1;
      problem_ = "not valid JSON: " + explanation(e);
    }
    return false;
  }

  json& document() { return root_; }
  /// What was wrong, after a failed parse.
  const std::string& problem() const { return problem_; }
  /// The offset of the syntax error in the text, if it was one (else the place is in
  /// the problem itself).
  const std::optional<std::size_t>& error_offset() const { return error_offset_; }

 private:
  // Stores a value as the root, at the end of the open array or under the waiting key of the open
  // object, and points last_ at it. A container grows only while it is the innermost one, so the
  // pointers in open_ to the containers inside it are never left dangling.
  template <typename Value>
  bool add(Value&& value) {
    if (open_.empty()) {
      root_ = std::forward<Value>(value);
      last_ = &root_;
    } else if (open_.back()->is_array()) {
      open_.back()->push_back(std::forward<Value>(value));
      last_ = &open_.back()->back();
    } else {
      last_ = &(*open_.back())[keys_.back()];
      *last_ = std::forward<Value>(value);
    }
    return true;
  }
  bool open() {
    open_.push_back(last_);
    // Arrays get an unused entry too, so that keys_[i] always belongs to open_[i].
    keys_.emplace_back();
    return true;
  }
  bool close() {
    open_.pop_back();
    keys_.pop_back();
    return true;
  }

  /// The place of the innermost open object, written as the scene reader writes it.
  std::string place() const {
    std::string where;
    // Each outer container names the step into the next, so the innermost is left out; an array's
    // open element is its last. For {"nodes": [{"name": "a", "name": "b"}]} the steps are nodes
    // and [0], giving nodes[0].
    for (std::size_t i = 0; i + 1 < open_.size(); ++i) {
      if (open_[i]->is_array()) {
        where += "[" + std::to_string(open_[i]->size() - 1) + "]";
      } else {
        where += (where.empty() ? "" : ".") + keys_[i];
      }
    }
    return where.empty() ? "top level" : where;
  }

  json root_;
  json* last_ = nullptr;
  // The open containers from the root inwards. They point into root_, so the builder must stay in
  // place during a parse.
  std::vector<json*> open_;
  std::vector<std::string> keys_;
  std::string problem_;
  std::optional<std::size_t> error_offset_;
};

/// The deepest nesting of nodes a scene file may have.
constexpr int max_node_depth = 1000;

/// Turns the JSON document into a scene, refusing anything out of shape.
class scene_reader {
 public:
  explicit scene_reader(const std::string& file_name) : file_(file_name) {}

  scene read(const json& root) {
    if (!root.is_object()) fail("top level", "expected an object holding \"nodes\"");
    // Checked before the missing key, so that {"node": []} is reported by its misspelled key.
    only_keys(root, "top level", {"nodes"});
    // operator[] on a const json requires the key to exist, so a contains check comes first here
    // and in the readers below.
    if (!root.contains("nodes")) fail("top level", "expected \"nodes\", an array of nodes");
    read_nodes(root["nodes"], "nodes", scene_.world(), 1);
    return scene_;
  }

 private:
  // Being noreturn, it can end read_type and read_number in place of a return.
  [[noreturn]] void fail(const std::string& where, const std::string& what) const {
    throw host_error(file_ + ": " + where + ": " + what);
  }

  void only_keys(const json& object, const std::string& where,
                 std::initializer_list<const char*> keys) const {
    for (const auto& item : object.items()) {
      bool known = false;
      std::string list;
      for (const char* key : keys) {
        known = known || item.key() == key;
        list += std::string(list.empty() ? "" : ", ") + "\"" + key + "\"";
      }
      if (!known) fail(where, "unknown key \"" + item.key() + "\" (expected " + list + ")");
    }
  }

  // Nodes are read recursively, so their nesting is bounded: a file nested many thousand
  // levels deep would otherwise overflow the stack.
  void read_nodes(const json& nodes, const std::string& where, const MObject& parent, int depth) {
    if (!nodes.is_array()) fail(where, "expected an array of nodes");
    // The top array has depth 1. A node at level 1000 may still carry an empty "children" array,
    // since that adds no level of nodes.
    if (depth > max_node_depth && !nodes.empty()) {
      throw host_error(file_ + ": nodes nested more than " + std::to_string(max_node_depth) +
                       " levels deep");
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      read_node(nodes[i], where + "[" + std::to_string(i) + "]", parent, depth);
    }
  }

  void read_node(const json& j, const std::string& where, const MObject& parent, int depth) {
    if (!j.is_object()) fail(where, "expected a node object with \"name\" and \"type\"");
    only_keys(j, where, {"name", "type", "children", "attributes", "generate"});
    // The node is added first because its attributes and children need its MObject. Generated
    // attributes are set before the listed ones, whatever the order of the keys in the file.
    const MObject n = scene_.add_node(parent, read_name(j, where), read_type(j, where));
    if (j.contains("generate")) read_generate(j["generate"], where + ".generate", n);
    if (j.contains("attributes")) read_attributes(j["attributes"], where + ".attributes", n);
    if (j.contains("children")) read_nodes(j["children"], where + ".children", n, depth + 1);
  }

  std::string read_name(const json& j, const std::string& where) const {
    if (!j.contains("name")) fail(where, "expected \"name\", the node's name");
    const json& name = j["name"];
    // scene::add_node puts the same limits on a name; testing them here lets the message give the
    // place in the file.
    if (!name.is_string() || name.get_ref<const std::string&>().empty() ||
        name.get_ref<const std::string&>().find('|') != std::string::npos) {
      fail(where + ".name", "expected a non-empty text without '|'");
    }
    // The host's texts end at a zero byte: such a name would be shown cut short.
    if (name.get_ref<const std::string&>().find('\0') != std::string::npos) {
      fail(where + ".name", "a node name must not hold a zero byte");
    }
    return name.get<std::string>();
  }

  int read_type(const json& j, const std::string& where) const {
    if (!j.contains("type")) fail(where, "expected \"type\", the node's type");
    const json& type = j["type"];
    if (type.is_string()) {
      for (const type_name& t : type_names) {
        if (type.get_ref<const std::string&>() == t.name) return t.api_type;
      }
      fail(where + ".type", "unknown node type " + type.dump() + " (" + expected_type + ")");
    }
    // 121 is taken as it stands, while -1, 121.0 and 1024 fall through to the failure.
    if (type.is_number_unsigned() && type.get<std::uint64_t>() <= 1023) {
      return static_cast<int>(type.get<std::uint64_t>());
    }
    fail(where + ".type", expected_type);
  }

  // A whole number too large for 64 bits reaches the document as a double, so it is refused even
  // where max is the largest 64-bit value.
  std::uint64_t read_whole(const json& j, const std::string& where, std::uint64_t max) const {
    if (!j.is_number_unsigned() || j.get<std::uint64_t>() > max) {
      fail(where, "expected a whole number from 0 to " + std::to_string(max));
    }
    return j.get<std::uint64_t>();
  }

  void read_generate(const json& j, const std::string& where, const MObject& n) {
    if (!j.is_object() || !j.contains("count")) {
      fail(where, "expected {\"count\": N, \"seed\": S}");
    }
    only_keys(j, where, {"count", "seed"});
    // The cast loses nothing, since read_whole has already bounded the value.
    const auto count = static_cast<unsigned int>(
        read_whole(j["count"], where + ".count", std::numeric_limits<unsigned int>::max()));
    const std::uint64_t seed =
        j.contains("seed")
            ? read_whole(j["seed"], where + ".seed", std::numeric_limits<std::uint64_t>::max())
            : 0;
    // With no time passed, the fountain stands as at frame 1 and 24 frames a second.
    generate_fountain(scene_, n, count, seed);
  }

  void read_attributes(const json& j, const std::string& where, const MObject& n) {
    if (!j.is_object()) fail(where, "expected an object of attributes");
    for (const auto& item : j.items()) {
      if (item.key().empty()) fail(where, "an attribute name must not be empty");
      read_attribute(item.value(), where + "." + item.key(), n, item.key());
    }
  }

  void read_attribute(const json& j, const std::string& where, const MObject& n,
                      const std::string& name) {
    // A bare array, true or null also goes to read_number, which refuses it with the wider
    // message. The size tests below refuse an object holding both "vectors" and "doubles".
    if (!j.is_object()) {
      scene_.set_number(n, name, read_number(j, where, expected_value));
    } else if (j.size() == 1 && j.contains("vectors")) {
      scene_.set_vectors(n, name, read_vectors(j["vectors"], where + ".vectors"));
    } else if (j.size() == 1 && j.contains("doubles")) {
      scene_.set_doubles(n, name, read_doubles(j["doubles"], where + ".doubles"));
    } else {
      fail(where, expected_value);
    }
  }

  std::vector<MVector> read_vectors(const json& j, const std::string& where) const {
    if (!j.is_array()) fail(where, "expected an array of vectors [x, y, z]");
    // An empty array is accepted and gives an attribute without elements.
    std::vector<MVector> values(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      const std::string at = where + "[" + std::to_string(i) + "]";
      const json& v = j[i];
      if (!v.is_array() || v.size() != 3) fail(at, "expected an array of 3 numbers");
      values[i] = MVector(read_number(v[0], at + "[0]"), read_number(v[1], at + "[1]"),
                          read_number(v[2], at + "[2]"));
    }
    return values;
  }

  std::vector<double> read_doubles(const json& j, const std::string& where) const {
    if (!j.is_array()) fail(where, "expected an array of numbers");
    std::vector<double> values(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      values[i] = read_number(j[i], where + "[" + std::to_string(i) + "]");
    }
    return values;
  }

  /// A JSON number, or one of the texts "nan", "inf", "-inf".
  double read_number(const json& j, const std::string& where,
                     const char* expected = expected_number) const {
    if (j.is_number()) return j.get<double>();
    // JSON has no literals for these values, so they are written as texts, matched exactly: "NaN"
    // is refused.
    if (j.is_string()) {
      const std::string& text = j.get_ref<const std::string&>();
      if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
      if (text == "inf") return std::numeric_limits<double>::infinity();
      if (text == "-inf") return -std::numeric_limits<double>::infinity();
    }
    fail(where, expected);
  }

  std::string file_;
  // Filled node by node; when a read fails it goes away with the reader, and the nodes added so
  // far go with it.
  scene scene_;
};

}  // namespace

scene parse_scene_text(const std::string& text, const std::string& file_name) {
  document_builder builder;
  // The parser also refuses anything but white space after the document. No node is made until the
  // whole text has passed.
  if (!json::sax_parse(text, &builder)) {
    // Only parse_error sets the offset; for a key given twice the problem already holds the place.
    if (builder.error_offset()) {
      throw host_error(file_name + ":" + line_and_column(text, *builder.error_offset()) + ": " +
                       builder.problem());
    }
    throw host_error(file_name + ": " + builder.problem());
  }
  return scene_reader(file_name).read(builder.document());
}

scene load_scene_file(const std::string& path) {
  // Passing an error code keeps is_directory from throwing; a path that does not exist gives false
  // and fails at the open below.
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    throw host_error(path + ": cannot open the scene file: it is a folder");
  }
  // Binary mode keeps Windows from translating line ends, so offsets count the file's own bytes.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw host_error(path + ": cannot open the scene file: " + std::strerror(errno));
  std::ostringstream text;
  // An empty file leaves the text empty, which the parser then refuses at 1:1.
  text << in.rdbuf();
  if (in.bad()) throw host_error(path + ": cannot read the scene file");
  return parse_scene_text(text.str(), path);
}

}  // namespace zykhost
