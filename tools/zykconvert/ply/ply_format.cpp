#include "ply_format.hpp"

#include <algorithm>
#include <set>

#include "tools/common/colour_rule.hpp"
#include "tools/common/component_names.hpp"
#include "tools/common/well_known_channels.hpp"

namespace zykconvert {

namespace {

using zykio::data_types::enum_t;

struct ply_type_row {
  ply_type type;
  const char* classic_name;
  const char* sized_name;
  const char* written_name;  // see the top of ply_format.hpp
  std::size_t size;
  enum_t zyk;
};

constexpr ply_type_row ply_types[] = {
    {ply_type::int8, "char", "int8", "int8", 1, zykio::data_types::int8},
    {ply_type::uint8, "uchar", "uint8", "uint8", 1, zykio::data_types::uint8},
    {ply_type::int16, "short", "int16", "int16", 2, zykio::data_types::int16},
    {ply_type::uint16, "ushort", "uint16", "uint16", 2, zykio::data_types::uint16},
    {ply_type::int32, "int", "int32", "int32", 4, zykio::data_types::int32},
    {ply_type::uint32, "uint", "uint32", "uint32", 4, zykio::data_types::uint32},
    {ply_type::float32, "float", "float32", "float32", 4, zykio::data_types::float32},
    {ply_type::float64, "double", "float64", "double", 8, zykio::data_types::float64},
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

const char* const primaries[] = {"red", "green", "blue"};

// The names of a list of the table, up to its nullptr.
std::vector<const char*> listed(const zyktools::ply_names& names) {
  std::vector<const char*> out;
  for (const char* name : names) {
    if (name == nullptr) break;
    out.push_back(name);
  }
  return out;
}

// The first names of the well-known channels' table: those the writer writes.
const std::vector<named_properties>& first_names() {
  static const std::vector<named_properties> names = [] {
    std::vector<named_properties> all;
    for (const zyktools::well_known_channel& c : zyktools::well_known_channels) {
      if (c.ply[0] != nullptr) all.push_back({c.name, listed(c.ply)});
    }
    return all;
  }();
  return names;
}

// The usual names of a channel's properties (see ply_format.hpp), or nullptr for the
// generic ones: the first names of the well-known channels' table, never the other
// spellings. A colour is red green blue only as bytes, as other programs store it.
const std::vector<const char*>* written_names(const channel& c) {
  if (c.name == zyktools::colour_channel && c.type != zykio::data_types::uint8) return nullptr;
  for (const named_properties& usual : first_names()) {
    if (c.name == usual.channel && c.arity == usual.properties.size()) return &usual.properties;
  }
  return nullptr;
}

// Whether a channel written with the generic names gets our viewers' red green blue.
bool has_viewer_copy(const channel& c) {
  return zyktools::is_colour(c.name, c.type, c.arity) && written_names(c) == nullptr;
}

// Refuses a table with more properties than a PLY element may have, before they are made
// (an arity may be in the millions): names the channel that passes the limit.
void check_property_count(const channel_table& table, const std::string& file) {
  std::uint64_t count = 0;
  for (const channel& c : table.channels()) {
    count += c.arity + (zyktools::is_colour(c.name, c.type, c.arity) ? 3 : 0);
    if (count > max_properties) {
      throw conversion_error(file, quoted_channel(c.name) + " (" + c.type_text() +
                                       ") takes the vertex past " + std::to_string(max_properties) +
                                       " PLY properties, the most a PLY file here may have");
    }
  }
}

// The uint8 red green blue that viewers draw, after each colour's own properties, of its
// first three components (an alpha is not copied: PLY's alpha is Opacity); left out when a
// channel of the table already owns one of those names (a table read from a file that had
// both and lost its table comments).
void add_viewer_colors(const std::vector<std::size_t>& colors,
                       std::vector<ply_property>& properties) {
  if (colors.empty()) return;
  for (const ply_property& p : properties) {
    for (const char* primary : primaries) {
      if (p.name == primary) return;
    }
  }
  for (const std::size_t index : colors) {
    auto after = std::find_if(properties.rbegin(), properties.rend(),
                              [index](const ply_property& p) { return p.channel == index; })
                     .base() -
                 1;
    for (std::uint64_t i = 0; i < 3; ++i) {
      after = properties.insert(after + 1, {primaries[i], ply_type::uint8, index, i, true});
    }
  }
}

}  // namespace

const char* ply_type_name(ply_type type) {
  return row(type).written_name;
}
std::size_t ply_type_size(ply_type type) {
  return row(type).size;
}
enum_t zyk_type_of(ply_type type) {
  return row(type).zyk;
}

std::optional<ply_type> parse_ply_type(const std::string& text) {
  for (const ply_type_row& r : ply_types) {
    if (text == r.classic_name || text == r.sized_name) return r.type;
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

const std::vector<named_properties>& usual_property_names() {
  // Each channel's first names, then the other spellings.
  static const std::vector<named_properties> names = [] {
    std::vector<named_properties> all = first_names();
    for (const zyktools::well_known_channel& c : zyktools::well_known_channels) {
      for (const zyktools::ply_names& spelling : c.ply_also) {
        if (spelling[0] != nullptr) all.push_back({c.name, listed(spelling)});
      }
    }
    return all;
  }();
  return names;
}

std::vector<ply_property> vertex_properties(const channel_table& table, const std::string& file) {
  const channel* position = table.find("Position");
  if (position == nullptr) throw conversion_error(file, "no Position channel");
  if (position->arity != 3) {
    throw conversion_error(file, "channel \"Position\" is " + position->type_text() +
                                     "; PLY needs 3 components (x y z)");
  }
  check_property_count(table, file);
  std::vector<ply_property> properties;
  std::vector<std::size_t> viewer_colors;  // channels that also get red green blue
  for (std::size_t index = 0; index < table.size(); ++index) {
    const channel& c = table[index];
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
    const std::vector<const char*>* usual = written_names(c);
    for (std::uint64_t i = 0; i < c.arity; ++i) {
      const std::string name =
          usual ? (*usual)[i] : zyktools::component_name(c.name, c.arity, i, "_");
      properties.push_back({name, *type, index, i, false});
    }
    if (has_viewer_copy(c)) viewer_colors.push_back(index);
  }
  add_viewer_colors(viewer_colors, properties);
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
