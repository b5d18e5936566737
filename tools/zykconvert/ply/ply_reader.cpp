/*
 * Decodes PLY vertices into packed records in two stages. Both constructors end in open(), which
 * parses the header and settles the channel table along with how each vertex property is stored.
 * read() then pulls values from input and hands them to store_value(). When table comments give
 * float16 channels and the stream can seek, open() itself runs read() over all the vertices as a
 * check and rewinds, so started and vertices_read go back to their first state before the caller
 * reads.
 */
#include "ply_reader.hpp"

#include <Imath/half.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "ply_channel_choice.hpp"
#include "ply_values.hpp"

namespace zykconvert {

// own_file is declared before input, so the stream exists when input binds to it and asks for its
// position. A file that did not open only gives position -1 there, and the test in the body
// reports it.
ply_reader::ply_reader(const std::string& path, warning_sink warn)
    : file_name(path),
      warn(std::move(warn)),
      own_file(std::make_unique<std::ifstream>(path, std::ios::binary)),
      input(*own_file, path) {
  if (!*own_file) throw conversion_error(path, "cannot open for reading");
  open();
}

ply_reader::ply_reader(std::istream& stream, const std::string& name, warning_sink warn)
    : file_name(name), warn(std::move(warn)), input(stream, name) {
  open();
}

ply_reader::~ply_reader() = default;

void ply_reader::fail(const std::string& problem) const {
  throw conversion_error(file_name, problem);
}

void ply_reader::truncated() const {
  // Until started is set, the data being read belongs to an element before the vertices, so a
  // vertex count would mean nothing.
  if (!started) fail("truncated (the data ends before the vertices)");
  fail("truncated vertex data (" + std::to_string(vertices_read) + " of " +
       std::to_string(vertex_count) + " vertices)");
}

void ply_reader::open() {
  header = read_ply_header(input, file_name);
  vertex_count = vertex_element().count;
  choose_channels();
}

void ply_reader::choose_channels() {
  element& vertex = vertex_element();
  if (header.table_lines.empty() || !use_table_comments(vertex)) {
    table = group_properties(vertex, file_name);
  }
  if (table.record_size() > max_record_size) fail("vertex record longer than 1 MiB");
  // Without lists, each binary vertex has the same layout, so each property gets a fixed place in
  // it. Three float32 and one uint8 get places 0, 4, 8 and 12, and fixed_vertex_size ends at 13.
  // ASCII data leaves it 0, which sends read_vertex() the streamed way.
  if (header.format != encoding::ascii &&
      std::none_of(vertex.properties.begin(), vertex.properties.end(),
                   [](const property& p) { return p.is_list; })) {
    for (property& p : vertex.properties) {
      p.in_vertex = fixed_vertex_size;
      fixed_vertex_size += ply_type_size(p.type);
    }
  }
}

bool ply_reader::use_table_comments(element& vertex) {
  const std::optional<channel_table> candidate =
      table_from_comments(header.table_lines, vertex, file_name);
  // Nothing in vertex has been placed yet, so choose_channels() can still group the properties by
  // name.
  if (!candidate) return false;
  place_comment_channels(vertex, *candidate, file_name);
  table = *candidate;
  const bool has_float16 =
      std::any_of(vertex.properties.begin(), vertex.properties.end(),
                  [](const property& p) { return p.how == store::to_float16; });
  // Without a rewind the check would use up the data. It is then left out, and store_value() fails
  // at the first misfit during the real read.
  if (has_float16 && input.can_rewind()) check_float16_values(vertex);
  return true;
}

// Reads the vertices once; a float16 channel with a value that is no float16 value takes
// the PLY's float32 instead, with a warning naming its first such property. Then the data is
// read again from its start.
void ply_reader::check_float16_values(element& vertex) {
  // Taken before the first read(), so it lies ahead of any elements that come before the vertices.
  const ply_input::mark data_start = input.here();
  not_float16.assign(vertex.properties.size(), 0);
  checking = true;
  // Scratch space for one record, overwritten by each vertex; this pass matters only for what
  // store_value() notes in not_float16.
  std::vector<char> record(table.record_size());
  while (read(record.data(), 1) > 0) {
  }
  checking = false;
  if (!input.rewind(data_start)) fail("read error (cannot go back to the data)");
  // The rewind went back ahead of the earlier elements too, so the next read() has to skip them
  // again.
  started = false;
  vertices_read = 0;

  std::vector<std::string> misfit(table.size());  // per channel: its first warning
  for (std::size_t i = 0; i < vertex.properties.size(); ++i) {
    const property& p = vertex.properties[i];
    // The zero test comes first, so p.channel is used only for a property that store_value()
    // marked. The first property in header order wins, not the earliest vertex: if y misfits at
    // vertex 2 and z of the same channel at vertex 0, the warning names y and vertex 2.
    if (not_float16[i] == 0 || !misfit[p.channel].empty()) continue;
    misfit[p.channel] = "property \"" + p.name + "\" holds a value that is not a float16 value " +
                        "(vertex " + std::to_string(not_float16[i] - 1) +
                        "): " + quoted_channel(table[p.channel].name) +
                        " read as float32, the PLY's own type, not as the float16 of its table "
                        "comment";
  }
  if (std::all_of(misfit.begin(), misfit.end(), [](const std::string& m) { return m.empty(); }))
    return;
  // Only the misfit channels change type. A float16 channel of arity 3 grows from 6 to 12 bytes,
  // which moves the channels after it, so the properties are placed again and the table is
  // replaced as a whole.
  channel_table widened;
  for (std::size_t k = 0; k < table.size(); ++k) {
    const channel& c = table[k];
    widened.add(c.name, misfit[k].empty() ? c.type : zykio::data_types::float32, c.arity);
    if (!misfit[k].empty() && warn) warn(file_name + ": " + misfit[k]);
  }
  place_comment_channels(vertex, widened, file_name);
  table = widened;
}

void ply_reader::read_value(const property& p, unsigned char* value) {
  if (header.format == encoding::ascii) {
    read_text_value(p, value);
  } else {
    read_binary_value(p, value);
  }
}

void ply_reader::read_text_value(const property& p, unsigned char* value) {
  const std::string& text = input.next_token();
  // next_token() gives an empty token only at the end of the input.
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
  // Big-endian bytes are reversed, since the code that uses value takes little-endian order.
  if (header.format == encoding::big_endian) {
    std::reverse_copy(bytes, bytes + size, value);
  } else {
    std::memcpy(value, bytes, size);
  }
}

std::uint64_t ply_reader::read_list_count(const property& p) {
  // A stand-alone property of the count's type lets read_value() read the count in either format,
  // with the list's own name in its messages.
  property count{p.name, p.count_type};
  unsigned char value[8] = {};
  read_value(count, value);
  const double n = ply_value_as_double(p.count_type, value);
  if (n < 0) fail("negative list length for property \"" + p.name + "\"");
  return static_cast<std::uint64_t>(n);
}

void ply_reader::skip_element(const element& e) {
  // Such an element has no data, so looping over its count would only waste time.
  if (e.properties.empty()) return;
  unsigned char value[8];
  for (std::uint64_t n = 0; n < e.count; ++n) {
    for (const property& p : e.properties) {
      if (!p.is_list) {
        // The value is dropped, but ASCII text is still parsed, so a malformed value fails even in
        // a skipped element.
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
  // The pointer lasts until the next call on input, so the whole vertex is decoded before anything
  // more is taken.
  const unsigned char* vertex = input.take(fixed_vertex_size);
  if (vertex == nullptr) truncated();
  for (const property& p : vertex_element().properties) {
    const unsigned char* at = vertex + p.in_vertex;
    if (header.format == encoding::big_endian) {
      std::reverse_copy(at, at + ply_type_size(p.type), value);
      at = value;
    }
    store_value(p, at, record);
  }
}

// An ASCII vertex, or a binary one with lists: value by value, lists read past.
void ply_reader::read_streamed_vertex(char* record) {
  unsigned char value[8];
  for (const property& p : vertex_element().properties) {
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
      // The value must survive the trip to half and back. 0.5 does; 0.1 comes back as
      // 0.0999755859375 and is a misfit, as is a finite value that overflows to infinity. NaN
      // never equals itself, so it is let through by its own test.
      if (static_cast<float>(h) != f && !(std::isnan(f) && h.isNan())) {
        if (checking) {
          // The index comes from p's address, so p must be a reference into the vertex element's
          // own properties, not a copy.
          const auto index = static_cast<std::size_t>(&p - vertex_element().properties.data());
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
    for (std::size_t i = 0; i < header.vertex_index; ++i) skip_element(header.elements[i]);
    started = true;
  }
  // With 10 vertices, 8 of them read and 4 asked for, n is 2; once all are read it is 0, which
  // ends the loop in check_float16_values().
  const std::uint64_t n = std::min(max_records, vertex_count - vertices_read);
  const std::uint64_t size = table.record_size();
  for (std::uint64_t i = 0; i < n; ++i) {
    read_vertex(records + i * size);
    // Counted after decoding, so messages raised during read_vertex() give the index, from 0, of
    // the vertex at hand.
    ++vertices_read;
  }
  return n;
}

}  // namespace zykconvert
