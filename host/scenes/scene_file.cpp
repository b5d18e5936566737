#include <zykhost/fountain.h>
#include <zykhost/host_error.h>
#include <zykhost/scene_file.h>

#include <maya/MFn.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>

namespace zykhost {
namespace {

using json = nlohmann::ordered_json;

struct type_name {
  const char* name;
  int api_type;
};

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
  offset = std::min(offset, text.size());
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      ++line;
      column = 1;
    } else if ((byte & 0xC0) != 0x80) {
      ++column;
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}

/// The parser's explanation without its "[json.exception...] parse error at ...: " lead.
std::string explanation(const json::parse_error& e) {
  const std::string what = e.what();
  const std::size_t column = what.find("column ");
  const std::size_t colon = what.find(": ", column == std::string::npos ? 0 : column);
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

/// The deepest nesting of nodes a scene file may have.
constexpr int max_node_depth = 1000;

/// Turns the JSON document into a scene, refusing anything out of shape.
class scene_reader {
 public:
  explicit scene_reader(const std::string& file_name) : file_(file_name) {}

  scene read(const json& root) {
    if (!root.is_object()) fail("top level", "expected an object holding \"nodes\"");
    only_keys(root, "top level", {"nodes"});
    if (!root.contains("nodes")) fail("top level", "expected \"nodes\", an array of nodes");
    read_nodes(root["nodes"], "nodes", scene_.world(), 1);
    return scene_;
  }

 private:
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
    const MObject n = scene_.add_node(parent, read_name(j, where), read_type(j, where));
    if (j.contains("generate")) read_generate(j["generate"], where + ".generate", n);
    if (j.contains("attributes")) read_attributes(j["attributes"], where + ".attributes", n);
    if (j.contains("children")) read_nodes(j["children"], where + ".children", n, depth + 1);
  }

  std::string read_name(const json& j, const std::string& where) const {
    if (!j.contains("name")) fail(where, "expected \"name\", the node's name");
    const json& name = j["name"];
    if (!name.is_string() || name.get_ref<const std::string&>().empty() ||
        name.get_ref<const std::string&>().find('|') != std::string::npos) {
      fail(where + ".name", "expected a non-empty text without '|'");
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
    if (type.is_number_unsigned() && type.get<std::uint64_t>() <= 1023) {
      return static_cast<int>(type.get<std::uint64_t>());
    }
    fail(where + ".type", expected_type);
  }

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
    const auto count = static_cast<unsigned int>(
        read_whole(j["count"], where + ".count", std::numeric_limits<unsigned int>::max()));
    const std::uint64_t seed =
        j.contains("seed")
            ? read_whole(j["seed"], where + ".seed", std::numeric_limits<std::uint64_t>::max())
            : 0;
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
    if (j.is_string()) {
      const std::string& text = j.get_ref<const std::string&>();
      if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
      if (text == "inf") return std::numeric_limits<double>::infinity();
      if (text == "-inf") return -std::numeric_limits<double>::infinity();
    }
    fail(where, expected);
  }

  std::string file_;
  scene scene_;
};

}  // namespace

scene parse_scene_text(const std::string& text, const std::string& file_name) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    throw host_error(file_name + ":" + line_and_column(text, e.byte == 0 ? 0 : e.byte - 1) +
                     ": not valid JSON: " + explanation(e));
  }
  return scene_reader(file_name).read(root);
}

scene load_scene_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw host_error(path + ": cannot open the scene file: " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw host_error(path + ": cannot read the scene file");
  return parse_scene_text(text.str(), path);
}

}  // namespace zykhost
