#include "ply_reader.hpp"

#include <Imath/half.h>
#include <zykio/zyk_format.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>
#include <utility>

#include "ply_values.hpp"

namespace zykconvert {

namespace {

using zykio::data_types::enum_t;

constexpr std::size_t max_name = zykio::zyk_format::name_length;  // bytes a ZYK name keeps

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream stream(line);
  std::string word;
  while (stream >> word) words.push_back(word);
  return words;
}

// "Velocity" of "Velocity_x"; empty when the name has no such prefix.
std::string prefix_of(const std::string& name) {
  const auto underscore = name.find_last_of('_');
  if (underscore == std::string::npos || underscore == 0 || underscore + 1 == name.size())
    return std::string();
  return name.substr(0, underscore);
}

// Properties that other programs name "scalar_<what>" are one value each.
bool kept_by_name(const std::string& name) {
  return name.rfind("scalar_", 0) == 0;
}

bool parse_count(const std::string& text, std::uint64_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto result = std::from_chars(first, last, value);
  return !text.empty() && result.ec == std::errc() && result.ptr == last;
}

}  // namespace

ply_reader::ply_reader(const std::string& path, warning_sink warn)
    : file_name(path),
      warn(std::move(warn)),
      own_file(std::make_unique<std::ifstream>(path, std::ios::binary)),
      input(*own_file, path) {
  if (!*own_file) throw conversion_error(path, "cannot open for reading");
  read_header();
  choose_channels();
}

ply_reader::ply_reader(std::istream& stream, const std::string& name, warning_sink warn)
    : file_name(name), warn(std::move(warn)), input(stream, name) {
  read_header();
  choose_channels();
}

ply_reader::~ply_reader() = default;

void ply_reader::fail(const std::string& problem) const {
  throw conversion_error(file_name, problem);
}

void ply_reader::truncated() const {
  if (!started) fail("truncated (the data ends before the vertices)");
  fail("truncated vertex data (" + std::to_string(vertices_read) + " of " +
       std::to_string(vertex_count) + " vertices)");
}

void ply_reader::read_header() {
  std::string line;
  if (!input.next_line(line, max_header_size)) fail("empty file, not a PLY file");
  if (line != "ply") fail("not a PLY file (no \"ply\" line)");
  std::size_t header_bytes = line.size() + 1;
  bool have_format = false;
  for (;;) {
    if (!input.next_line(line, max_header_size)) fail("header has no end_header");
    header_bytes += line.size() + 1;
    if (header_bytes > max_header_size) fail("header longer than 1 MiB");
    const std::vector<std::string> words = split(line);
    if (words.empty()) continue;
    const std::string& keyword = words[0];
    if (keyword == "end_header") break;
    if (keyword == "comment") {
      read_comment_line(words);
    } else if (keyword == "obj_info") {
    } else if (keyword == "format") {
      read_format_line(words, line);
      have_format = true;
    } else if (keyword == "element") {
      read_element_line(words, line);
    } else if (keyword == "property") {
      read_property_line(words, line);
    } else {
      fail("unknown header line \"" + line + "\"");
    }
  }
  if (!have_format) fail("header has no format line");
  find_vertex_element();
}

void ply_reader::read_comment_line(const std::vector<std::string>& words) {
  if (words.size() >= 3 && words[1] == "zyk" && words[2] == "channel") {
    table_lines.push_back(words);
  }
}

void ply_reader::read_format_line(const std::vector<std::string>& words, const std::string& line) {
  if (words.size() != 3 || words[2] != "1.0") fail("bad format line \"" + line + "\"");
  if (words[1] == "ascii") {
    format = encoding::ascii;
  } else if (words[1] == "binary_little_endian") {
    format = encoding::little_endian;
  } else if (words[1] == "binary_big_endian") {
    format = encoding::big_endian;
  } else {
    fail("unknown format \"" + words[1] + "\"");
  }
}

void ply_reader::read_element_line(const std::vector<std::string>& words, const std::string& line) {
  element e;
  if (words.size() != 3 || !parse_count(words[2], e.count)) {
    fail("bad element line \"" + line + "\"");
  }
  e.name = words[1];
  elements.push_back(e);
}

void ply_reader::read_property_line(const std::vector<std::string>& words,
                                    const std::string& line) {
  if (elements.empty()) fail("property before any element: \"" + line + "\"");
  element& e = elements.back();
  if (e.properties.size() >= max_properties) {
    fail("more than " + std::to_string(max_properties) + " properties in an element");
  }
  property p;
  if (words.size() == 5 && words[1] == "list") {
    const auto count_type = parse_ply_type(words[2]);
    const auto item_type = parse_ply_type(words[3]);
    if (!count_type || !item_type || *count_type == ply_type::float32 ||
        *count_type == ply_type::float64) {
      fail("bad list property \"" + line + "\"");
    }
    p.is_list = true;
    p.count_type = *count_type;
    p.type = *item_type;
    p.name = words[4];
  } else if (words.size() == 3) {
    const auto type = parse_ply_type(words[1]);
    if (!type) fail("unknown property type \"" + words[1] + "\"");
    p.type = *type;
    p.name = words[2];
  } else {
    fail("bad property line \"" + line + "\"");
  }
  e.properties.push_back(p);
}

void ply_reader::find_vertex_element() {
  const auto vertex = std::find_if(elements.begin(), elements.end(),
                                   [](const element& e) { return e.name == "vertex"; });
  if (vertex == elements.end()) fail("no vertex element");
  vertex_index = static_cast<std::size_t>(vertex - elements.begin());
  vertex_count = vertex->count;
}

void ply_reader::choose_channels() {
  element& vertex = elements[vertex_index];
  if (table_lines.empty() || !use_table_comments(vertex)) group_properties(vertex);
  if (table.record_size() > max_record_size) fail("vertex record longer than 1 MiB");
  if (format != encoding::ascii && std::none_of(vertex.properties.begin(), vertex.properties.end(),
                                                [](const property& p) { return p.is_list; })) {
    for (property& p : vertex.properties) {
      p.in_vertex = fixed_vertex_size;
      fixed_vertex_size += ply_type_size(p.type);
    }
  }
}

bool ply_reader::use_table_comments(element& vertex) {
  channel_table candidate;
  if (!table_from_comments(vertex, candidate)) return false;
  place_comment_channels(vertex, candidate);
  const bool has_float16 =
      std::any_of(vertex.properties.begin(), vertex.properties.end(),
                  [](const property& p) { return p.how == store::to_float16; });
  if (has_float16 && input.can_rewind()) check_float16_values(vertex);
  return true;
}

// The table the comments describe, when the vertex properties are exactly its properties.
bool ply_reader::table_from_comments(element& vertex, channel_table& candidate) const {
  // The comments can describe no more elements than there are properties; checked before a
  // channel is expanded into its properties (an arity may be in the billions).
  std::uint64_t elements = 0;
  for (const std::vector<std::string>& words : table_lines) {
    std::uint64_t arity = 0;
    if (words.size() != 6 || !parse_count(words[5], arity) || arity == 0) return false;
    if (arity > vertex.properties.size() - elements) return false;
    elements += arity;
    const auto* name = std::find(zykio::data_types::names.begin(), zykio::data_types::names.end(),
                                 std::string_view(words[4]));
    if (name == zykio::data_types::names.end()) return false;
    const auto type = static_cast<enum_t>(name - zykio::data_types::names.begin());
    if (candidate.find(words[3]) != nullptr || words[3].size() > max_name) return false;
    candidate.add(words[3], type, arity);
  }
  std::vector<ply_property> expected;
  try {
    expected = vertex_properties(candidate, file_name);
  } catch (const conversion_error&) {
    return false;
  }
  if (expected.size() != vertex.properties.size()) return false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const property& p = vertex.properties[i];
    if (p.is_list || p.name != expected[i].name || p.type != expected[i].type) return false;
  }
  return true;
}

// Points each property at its channel element of `candidate`, which becomes the table.
void ply_reader::place_comment_channels(element& vertex, const channel_table& candidate) {
  const std::vector<ply_property> expected = vertex_properties(candidate, file_name);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    property& p = vertex.properties[i];
    const ply_property& e = expected[i];
    const channel& c = candidate[e.channel];
    p.how = e.viewer_copy                          ? store::skip
            : c.type == zykio::data_types::float16 ? store::to_float16
                                                   : store::copy;
    p.channel = e.channel;
    p.offset = c.offset + e.component * c.element_size();
  }
  table = candidate;
}

// Reads the vertices once; a float16 channel with a value that is no float16 value takes
// the PLY's float32 instead, with a warning naming its first such property. Then the data is
// read again from its start.
void ply_reader::check_float16_values(element& vertex) {
  const ply_input::mark data_start = input.here();
  not_float16.assign(vertex.properties.size(), 0);
  checking = true;
  std::vector<char> record(table.record_size());
  while (read(record.data(), 1) > 0) {
  }
  checking = false;
  if (!input.rewind(data_start)) fail("read error (cannot go back to the data)");
  started = false;
  vertices_read = 0;

  std::vector<std::string> misfit(table.size());  // per channel: its first warning
  for (std::size_t i = 0; i < vertex.properties.size(); ++i) {
    const property& p = vertex.properties[i];
    if (not_float16[i] == 0 || !misfit[p.channel].empty()) continue;
    misfit[p.channel] = "property \"" + p.name + "\" holds a value that is not a float16 value " +
                        "(vertex " + std::to_string(not_float16[i] - 1) +
                        "): " + quoted_channel(table[p.channel].name) +
                        " read as float32, the PLY's own type, not as the float16 of its table "
                        "comment";
  }
  if (std::all_of(misfit.begin(), misfit.end(), [](const std::string& m) { return m.empty(); }))
    return;
  channel_table widened;
  for (std::size_t k = 0; k < table.size(); ++k) {
    const channel& c = table[k];
    widened.add(c.name, misfit[k].empty() ? c.type : zykio::data_types::float32, c.arity);
    if (!misfit[k].empty() && warn) warn(file_name + ": " + misfit[k]);
  }
  place_comment_channels(vertex, widened);
}

void ply_reader::group_properties(element& vertex) {
  const std::vector<property>& props = vertex.properties;
  std::vector<bool> claimed(props.size());
  for (std::size_t i = 0; i < props.size(); ++i) claimed[i] = props[i].is_list;
  std::vector<planned_channel> planned;
  plan_usual_names(props, claimed, planned);
  if (planned.empty() || planned.front().name != "Position") fail("no x y z vertex properties");
  plan_other_channels(props, claimed, planned);
  std::stable_sort(planned.begin() + 1, planned.end(),
                   [](const planned_channel& a, const planned_channel& b) {
                     return a.members.front() < b.members.front();
                   });
  for (const planned_channel& channel : planned) add_planned_channel(vertex.properties, channel);
}

// The channels of the usual property names (x y z first), each from the first unclaimed
// scalar property of each of its names, while no property of the channel's own name (or
// <name>_<suffix>) is there. red green blue beside Color_x Color_y Color_z are our viewers'
// copy: claimed and left out.
void ply_reader::plan_usual_names(const std::vector<property>& props, std::vector<bool>& claimed,
                                  std::vector<planned_channel>& planned) const {
  auto find = [&](const std::string& name) {
    for (std::size_t i = 0; i < props.size(); ++i) {
      if (!claimed[i] && props[i].name == name) return i;
    }
    return props.size();
  };
  auto owned_by_others = [&](const std::string& channel) {
    for (std::size_t i = 0; i < props.size(); ++i) {
      if (!claimed[i] && (props[i].name == channel || prefix_of(props[i].name) == channel))
        return true;
    }
    return false;
  };
  auto planned_already = [&](const std::string& channel) {
    return std::any_of(planned.begin(), planned.end(),
                       [&](const planned_channel& p) { return p.name == channel; });
  };
  const bool our_color = find("Color_x") < props.size() && find("Color_y") < props.size() &&
                         find("Color_z") < props.size();
  for (const named_properties& usual : usual_property_names()) {
    std::vector<std::size_t> members;
    for (const char* name : usual.properties) members.push_back(find(name));
    if (std::count(members.begin(), members.end(), props.size()) > 0) continue;
    const std::string channel = usual.channel;
    const bool viewer_copy = channel == "Color" && our_color;
    if (!viewer_copy && channel != "Position" &&
        (planned_already(channel) || owned_by_others(channel))) {
      continue;
    }
    for (const std::size_t k : members) claimed[k] = true;
    if (!viewer_copy) planned.push_back({channel, members});
  }
}

// Neighbouring unclaimed properties that share a prefix before their last underscore
// (Velocity_x Velocity_y ...) make one channel named by it; any other makes a channel of
// arity 1.
void ply_reader::plan_other_channels(const std::vector<property>& props,
                                     const std::vector<bool>& claimed,
                                     std::vector<planned_channel>& planned) {
  for (std::size_t i = 0; i < props.size();) {
    if (claimed[i]) {
      ++i;
      continue;
    }
    const std::string prefix = kept_by_name(props[i].name) ? "" : prefix_of(props[i].name);
    std::size_t j = i + 1;
    while (!prefix.empty() && j < props.size() && !claimed[j] &&
           prefix_of(props[j].name) == prefix) {
      ++j;
    }
    std::vector<std::size_t> members;
    for (std::size_t k = i; k < j; ++k) members.push_back(k);
    planned.push_back({members.size() > 1 ? prefix : props[i].name, members});
    i = j;
  }
}

// Adds the channel to the table (float64 when its properties differ in type) and points
// its properties at their places in the record.
void ply_reader::add_planned_channel(std::vector<property>& props, const planned_channel& planned) {
  const std::string& name = planned.name;
  const std::vector<std::size_t>& members = planned.members;
  if (name.size() > max_name) {
    fail("property \"" + props[members.front()].name +
         "\" gives a channel name longer than 32 bytes");
  }
  if (table.find(name) != nullptr) {
    fail("the vertex properties give " + quoted_channel(name) + " twice");
  }
  const ply_type first = props[members.front()].type;
  const bool same = std::all_of(members.begin(), members.end(),
                                [&](std::size_t k) { return props[k].type == first; });
  const enum_t type = same ? zyk_type_of(first) : zykio::data_types::float64;
  table.add(name, type, members.size());
  const channel& c = table.channels().back();
  for (std::size_t i = 0; i < members.size(); ++i) {
    property& p = props[members[i]];
    p.how = same ? store::copy : store::to_float64;
    p.channel = table.size() - 1;
    p.offset = c.offset + i * c.element_size();
  }
}

void ply_reader::read_value(const property& p, unsigned char* value) {
  if (format == encoding::ascii) {
    read_text_value(p, value);
  } else {
    read_binary_value(p, value);
  }
}

void ply_reader::read_text_value(const property& p, unsigned char* value) {
  const std::string& text = input.next_token();
  if (text.empty()) truncated();
  if (!parse_ply_value(p.type, text, value)) {
    fail("line " + std::to_string(input.token_line()) +
         (started ? ", vertex " + std::to_string(vertices_read) : std::string()) + ": \"" + text +
         "\" is not a " + ply_type_name(p.type) + " value for property \"" + p.name + "\"");
  }
}

void ply_reader::read_binary_value(const property& p, unsigned char* value) {
  const std::size_t size = ply_type_size(p.type);
  const unsigned char* bytes = input.take(size);
  if (bytes == nullptr) truncated();
  if (format == encoding::big_endian) {
    std::reverse_copy(bytes, bytes + size, value);
  } else {
    std::memcpy(value, bytes, size);
  }
}

std::uint64_t ply_reader::read_list_count(const property& p) {
  property count{p.name, p.count_type};
  unsigned char value[8] = {};
  read_value(count, value);
  const double n = ply_value_as_double(p.count_type, value);
  if (n < 0) fail("negative list length for property \"" + p.name + "\"");
  return static_cast<std::uint64_t>(n);
}

void ply_reader::skip_element(const element& e) {
  if (e.properties.empty()) return;
  unsigned char value[8];
  for (std::uint64_t n = 0; n < e.count; ++n) {
    for (const property& p : e.properties) {
      if (!p.is_list) {
        read_value(p, value);
        continue;
      }
      const std::uint64_t items = read_list_count(p);
      for (std::uint64_t i = 0; i < items; ++i) read_value(p, value);
    }
  }
}

void ply_reader::read_vertex(char* record) {
  if (fixed_vertex_size > 0) {
    read_fixed_vertex(record);
  } else {
    read_streamed_vertex(record);
  }
}

// A binary vertex of fixed size: taken whole, then decoded property by property.
void ply_reader::read_fixed_vertex(char* record) {
  unsigned char value[8];
  const unsigned char* vertex = input.take(fixed_vertex_size);
  if (vertex == nullptr) truncated();
  for (const property& p : elements[vertex_index].properties) {
    const unsigned char* at = vertex + p.in_vertex;
    if (format == encoding::big_endian) {
      std::reverse_copy(at, at + ply_type_size(p.type), value);
      at = value;
    }
    store_value(p, at, record);
  }
}

// An ASCII vertex, or a binary one with lists: value by value, lists read past.
void ply_reader::read_streamed_vertex(char* record) {
  unsigned char value[8];
  for (const property& p : elements[vertex_index].properties) {
    if (p.is_list) {
      const std::uint64_t items = read_list_count(p);
      for (std::uint64_t i = 0; i < items; ++i) read_value(p, value);
      continue;
    }
    read_value(p, value);
    store_value(p, value, record);
  }
}

void ply_reader::store_value(const property& p, const unsigned char* value, char* record) {
  char* at = record + p.offset;
  switch (p.how) {
    case store::skip:
      break;
    case store::copy:
      std::memcpy(at, value, ply_type_size(p.type));
      break;
    case store::to_float64: {
      const double d = ply_value_as_double(p.type, value);
      std::memcpy(at, &d, sizeof d);
      break;
    }
    case store::to_float16: {
      float f;
      std::memcpy(&f, value, sizeof f);
      const Imath::half h(f);
      if (static_cast<float>(h) != f && !(std::isnan(f) && h.isNan())) {
        if (checking) {
          const auto index =
              static_cast<std::size_t>(&p - elements[vertex_index].properties.data());
          if (not_float16[index] == 0) not_float16[index] = vertices_read + 1;
          break;
        }
        fail("vertex " + std::to_string(vertices_read) + ": property \"" + p.name +
             "\" holds a value that is not a float16 value, as its float16 channel needs");
      }
      const std::uint16_t bits = h.bits();
      std::memcpy(at, &bits, sizeof bits);
      break;
    }
  }
}

std::uint64_t ply_reader::read(char* records, std::uint64_t max_records) {
  if (!started) {
    for (std::size_t i = 0; i < vertex_index; ++i) skip_element(elements[i]);
    started = true;
  }
  const std::uint64_t n = std::min(max_records, vertex_count - vertices_read);
  const std::uint64_t size = table.record_size();
  for (std::uint64_t i = 0; i < n; ++i) {
    read_vertex(records + i * size);
    ++vertices_read;
  }
  return n;
}

}  // namespace zykconvert
