/*
 * Turns packed records into the rows of a PLY vertex element. The constructor settles one column
 * per property (where its value lies in a record and how it is converted) and writes the header,
 * count included, before any record arrives. Each write() then builds a record's row in binary
 * through those columns and appends it, as bytes or as text made from them, to a buffer that goes
 * to the file in pieces of about 1 MiB. finish() must be called last: it checks the count promised
 * in the header and writes what the buffer still holds.
 */
#include "ply_writer.hpp"

#include "ply_values.hpp"
#include "tools/common/colour_rule.hpp"
#include "tools/common/stream_error.hpp"

#include <Imath/half.h>
#include <zykio/zyk_element.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace zykconvert {

namespace {

using zykio::data_types::enum_t;

// One element of a colour as a byte for viewers: value / full (the colour rule) as 0..255,
// rounded and clamped, NaN as 0.
std::uint8_t color_byte(enum_t type, double full, const char* at) {
  return zyktools::colour_byte(zykio::element_as_double(type, at) / full);
}

// The header: format, the table comments, the vertex element and its properties.
std::string header_text(const channel_table& table, const std::vector<ply_property>& properties,
                        std::uint64_t count, bool ascii) {
  std::string header = std::string("ply\nformat ") + (ascii ? "ascii" : "binary_little_endian") +
                       " 1.0\ncomment written by zykconvert\n";
  for (const channel& c : table.channels()) {
    header += std::string("comment ") + table_comment + " " + c.name + " " +
              zykio::data_types::names[c.type] + " " + std::to_string(c.arity) + "\n";
  }
  header += "element vertex " + std::to_string(count) + "\n";
  for (const ply_property& p : properties) {
    header += std::string("property ") + ply_type_name(p.type) + " " + p.name + "\n";
  }
  header += "end_header\n";
  return header;
}

// The channel of the most elements, which a too long header is named by.
const channel& widest_channel(const channel_table& table) {
  // Needs at least one channel, since the end iterator of an empty table cannot be dereferenced;
  // of equally wide channels the first is taken.
  return *std::max_element(table.channels().begin(), table.channels().end(),
                           [](const channel& a, const channel& b) { return a.arity < b.arity; });
}

}  // namespace

ply_writer::ply_writer(const std::string& path, const std::string& name, const channel_table& table,
                       std::uint64_t count, bool ascii)
    : file_name(name), record_size(table.record_size()), expected(count), ascii(ascii) {
  const std::vector<ply_property> properties = vertex_properties(table, name);
  std::size_t row_size = 0;
  for (const ply_property& p : properties) {
    const channel& c = table[p.channel];
    // Component 2 of a float32 channel at offset 12 is read from 12 + 2 * 4 = 20.
    const std::uint64_t offset = c.offset + p.component * c.element_size();
    // Tested before float16, so that the viewers' copy of a float16 colour becomes a byte and not
    // a float.
    if (p.viewer_copy) {
      columns.push_back({offset, 1, column::kind::to_byte, c.type,
                         zyktools::colour_full(c.name, c.type, c.arity), p.type});
    } else if (c.type == zykio::data_types::float16) {
      columns.push_back({offset, 2, column::kind::half_to_float, c.type, 1, p.type});
    } else {
      columns.push_back({offset, c.element_size(), column::kind::copy, c.type, 1, p.type});
    }
    row_size += ply_type_size(p.type);
  }
  // write() fills the row through a bare pointer, so the sizes summed here must equal what the
  // columns' conversions advance by.
  row.resize(row_size);

  const std::string header = header_text(table, properties, count, ascii);
  // Checked before the file is opened, because trunc would already have emptied an existing file
  // at that path.
  if (header.size() > max_header_size) {
    throw conversion_error(name, "the PLY header would be " + std::to_string(header.size()) +
                                     " bytes, more than the 1 MiB a PLY header here may be (" +
                                     quoted_channel(widest_channel(table).name) + " is " +
                                     widest_channel(table).type_text() + ")");
  }
  file.open(path, std::ios::binary | std::ios::trunc);
  if (!file) throw conversion_error(name, "cannot create the file");
  // Cleared so that a value left by an earlier call is not taken for this write's error.
  errno = 0;
  file.write(header.data(), static_cast<std::streamsize>(header.size()));
  if (!file) write_failed();
  out.reserve(std::size_t{1} << 20);
}

void ply_writer::write_failed() const {
  throw conversion_error(file_name, "write failed (" + zyktools::stream_error_reason() + ")");
}

void ply_writer::write(const char* records, std::uint64_t count) {
  for (std::uint64_t r = 0; r < count; ++r) {
    const char* record = records + r * record_size;
    char* at = row.data();
    for (const column& c : columns) {
      switch (c.how) {
        case column::kind::copy:
          std::memcpy(at, record + c.offset, c.size);
          at += c.size;
          break;
        case column::kind::half_to_float: {
          std::uint16_t bits;
          // Copied through memcpy because a packed record need not align the value; bits 0x3800
          // become the float 0.5.
          std::memcpy(&bits, record + c.offset, sizeof bits);
          Imath::half h;
          h.setBits(bits);
          const float f = h;
          std::memcpy(at, &f, sizeof f);
          at += sizeof f;
          break;
        }
        case column::kind::to_byte:
          *at++ = static_cast<char>(color_byte(c.type, c.full, record + c.offset));
          break;
      }
    }
    if (ascii) {
      append_text_row();
    } else {
      out.insert(out.end(), row.begin(), row.end());
    }
    // Tested after a whole row, so the buffer can pass 1 MiB by up to one row; clear() keeps its
    // capacity for the next piece.
    if (out.size() >= (std::size_t{1} << 20)) {
      errno = 0;
      file.write(out.data(), static_cast<std::streamsize>(out.size()));
      if (!file) write_failed();
      out.clear();
    }
  }
  written += count;
}

// The row's values as one line of text.
void ply_writer::append_text_row() {
  const unsigned char* value = reinterpret_cast<const unsigned char*>(row.data());
  char text[max_value_text];
  // Walks the binary row by the property types, not the channel types: a float16 value is already
  // a four-byte float here.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out.push_back(' ');
    char* end = format_ply_value(columns[i].written, value, text);
    out.insert(out.end(), text, end);
    value += ply_type_size(columns[i].written);
  }
  out.push_back('\n');
}

void ply_writer::finish() {
  if (written != expected) {
    throw conversion_error(file_name, "expected " + std::to_string(expected) + " vertices, got " +
                                          std::to_string(written));
  }
  errno = 0;
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  out.clear();
  // close() flushes the stream's own buffer and can fail itself, so the state is tested only
  // afterwards; a failure of the write above is still set then.
  file.close();
  if (!file) write_failed();
}

}  // namespace zykconvert
