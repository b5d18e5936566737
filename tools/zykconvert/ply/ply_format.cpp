#include "ply_format.hpp"

#include <set>

#include "tools/common/component_names.hpp"

namespace zykconvert {

namespace {

using zykio::data_types::enum_t;

struct ply_type_row {
  ply_type type;
  const char* name;
  const char* sized_name;
  std::size_t size;
  enum_t zyk;
};

constexpr ply_type_row ply_types[] = {
    {ply_type::int8, "char", "int8", 1, zykio::data_types::int8},
    {ply_type::uint8, "uchar", "uint8", 1, zykio::data_types::uint8},
    {ply_type::int16, "short", "int16", 2, zykio::data_types::int16},
    {ply_type::uint16, "ushort", "uint16", 2, zykio::data_types::uint16},
    {ply_type::int32, "int", "int32", 4, zykio::data_types::int32},
    {ply_type::uint32, "uint", "uint32", 4, zykio::data_types::uint32},
    {ply_type::float32, "float", "float32", 4, zykio::data_types::float32},
    {ply_type::float64, "double", "float64", 8, zykio::data_types::float64},
};

const ply_type_row& row(ply_type type) {
  return ply_types[static_cast<std::size_t>(type)];
}

// A property name is one header token: printable, no blanks.
bool is_property_name(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (c <= ' ' || c >= 127) return false;
  }
  return true;
}

}  // namespace

const char* ply_type_name(ply_type type) {
  return row(type).name;
}
std::size_t ply_type_size(ply_type type) {
  return row(type).size;
}
enum_t zyk_type_of(ply_type type) {
  return row(type).zyk;
}

std::optional<ply_type> parse_ply_type(const std::string& text) {
  for (const ply_type_row& r : ply_types) {
    if (text == r.name || text == r.sized_name) return r.type;
  }
  return std::nullopt;
}

std::optional<ply_type> ply_type_for(enum_t type) {
  if (type == zykio::data_types::float16) return ply_type::float32;
  for (const ply_type_row& r : ply_types) {
    if (r.zyk == type) return r.type;
  }
  return std::nullopt;
}

std::vector<ply_property> vertex_properties(const channel_table& table, const std::string& file) {
  const channel* position = table.find("Position");
  if (position == nullptr) throw conversion_error(file, "no Position channel");
  if (position->arity != 3) {
    throw conversion_error(file, "channel \"Position\" is " + position->type_text() +
                                     "; PLY needs 3 components (x y z)");
  }
  std::vector<ply_property> properties;
  for (const channel& c : table.channels()) {
    const std::optional<ply_type> type = ply_type_for(c.type);
    if (!type) {
      throw conversion_error(file, quoted_channel(c.name) + " of type " + c.type_text() +
                                       ": PLY has no type that holds every " +
                                       zykio::data_types::names[c.type] + " value");
    }
    if (!is_property_name(c.name)) {
      throw conversion_error(file, quoted_channel(c.name) +
                                       ": the name cannot be a PLY property name (blank or "
                                       "unprintable characters)");
    }
    if (c.name == "Position") {
      for (const char* axis : {"x", "y", "z"}) properties.push_back({axis, *type});
      continue;
    }
    for (std::uint64_t i = 0; i < c.arity; ++i) {
      properties.push_back({zyktools::component_name(c.name, c.arity, i, "_"), *type});
    }
    if (c.name == "Color" && c.arity == 3) {
      for (const char* primary : {"red", "green", "blue"}) {
        properties.push_back({primary, ply_type::uint8});
      }
    }
  }
  std::set<std::string> seen;
  for (const ply_property& p : properties) {
    if (!seen.insert(p.name).second) {
      throw conversion_error(file,
                             "two channels would both be the PLY property \"" + p.name + "\"");
    }
  }
  return properties;
}

}  // namespace zykconvert
