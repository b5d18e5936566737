#include "ply_reader.hpp"

#include <Imath/half.h>
#include <zykio/zyk_format.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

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

bool parse_count(const std::string& text, std::uint64_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto result = std::from_chars(first, last, value);
  return !text.empty() && result.ec == std::errc() && result.ptr == last;
}

}  // namespace

ply_reader::ply_reader(const std::string& path)
    : file_name(path),
      own_file(std::make_unique<std::ifstream>(path, std::ios::binary)),
      input(*own_file, path) {
  if (!*own_file) throw conversion_error(path, "cannot open for reading");
  read_header();
  choose_channels();
}

ply_reader::ply_reader(std::istream& stream, const std::string& name)
    : file_name(name), input(stream, name) {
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
  if (e.properties.size() >= max_properties) fail("more than 65536 properties in an element");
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
  for (const std::vector<std::string>& words : table_lines) {
    std::uint64_t arity = 0;
    if (words.size() != 6 || !parse_count(words[5], arity) || arity == 0) return false;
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
  std::size_t k = 0;
  for (const channel& c : candidate.channels()) {
    for (std::uint64_t i = 0; i < c.arity; ++i, ++k) {
      property& p = vertex.properties[k];
      p.how = c.type == zykio::data_types::float16 ? store::to_float16 : store::copy;
      p.offset = c.offset + i * c.element_size();
    }
    if (c.name == "Color" && c.arity == 3) k += 3;  // red green blue: derived from Color
  }
  table = candidate;
  return true;
}

void ply_reader::group_properties(element& vertex) {
  const std::vector<std::size_t> axes = position_axes(vertex.properties);
  std::vector<planned_channel> planned = {{"Position", axes}};
  plan_other_channels(vertex.properties, axes, planned);
  for (const planned_channel& channel : planned) add_planned_channel(vertex.properties, channel);
}

// The indices of the first scalar properties x, y and z.
std::vector<std::size_t> ply_reader::position_axes(const std::vector<property>& props) const {
  std::vector<std::size_t> axes(3, props.size());
  for (std::size_t i = 0; i < props.size(); ++i) {
    for (std::size_t a = 0; a < 3; ++a) {
      if (!props[i].is_list && props[i].name == std::string(1, "xyz"[a]) && axes[a] == props.size())
        axes[a] = i;
    }
  }
  if (std::count(axes.begin(), axes.end(), props.size()) > 0) fail("no x y z vertex properties");
  return axes;
}

// Neighbouring scalar properties that share a prefix before their last underscore
// (Velocity_x Velocity_y ...) make one channel named by it; any other makes a channel of
// arity 1. Lists and the position's axes make none.
void ply_reader::plan_other_channels(const std::vector<property>& props,
                                     const std::vector<std::size_t>& axes,
                                     std::vector<planned_channel>& planned) {
  auto prefix_of = [](const std::string& name) {
    const auto underscore = name.find_last_of('_');
    if (underscore == std::string::npos || underscore == 0 || underscore + 1 == name.size())
      return std::string();
    return name.substr(0, underscore);
  };
  auto is_axis = [&axes](std::size_t i) {
    return std::find(axes.begin(), axes.end(), i) != axes.end();
  };
  for (std::size_t i = 0; i < props.size();) {
    if (props[i].is_list || is_axis(i)) {
      ++i;
      continue;
    }
    const std::string prefix = prefix_of(props[i].name);
    std::size_t j = i + 1;
    while (!prefix.empty() && j < props.size() && !props[j].is_list && !is_axis(j) &&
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
    fail((started ? "vertex " + std::to_string(vertices_read) : std::string("data")) + ": \"" +
         text + "\" is not a " + ply_type_name(p.type) + " value for property \"" + p.name + "\"");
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

void ply_reader::store_value(const property& p, const unsigned char* value, char* record) const {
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
