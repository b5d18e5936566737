// zykconvert: reads the vertices of a PLY file as records.
//
// Opening reads the header (ply_header.hpp) and chooses the channels
// (ply_channel_choice.hpp); each read() then decodes vertices into packed records. Elements
// before "vertex" are skipped (their data read past), those after it never read.
//
// Channels from the vertex properties (see ply_format.hpp for the writer's side):
//   - When the header's "zyk channel" comments describe exactly the vertex properties
//     present, those channels are the table (names, types and arities restored).
//   - Otherwise: the usual names of other programs become their channels (x y z Position,
//     red green blue Color, alpha Opacity, nx ny nz Normal, u v UV, velocity_x.. or vx vy vz
//     Velocity, id ID; see usual_property_names), each while no property of the channel's
//     own name is there and no further property shares the prefix of its names; a
//     run of consecutive properties <name>_<suffix> with one <name> becomes one channel of
//     that arity (names beginning "scalar_" excepted: each is a channel of its own); every
//     other property a channel of its own name and arity 1. When Color_x Color_y Color_z
//     are there, red green blue are our viewers' copy of them and are left out. A
//     channel's type is its properties' ZYK type (char -> int8, ..., double -> float64),
//     or float64 when they differ (every PLY value is exact in a double). Channels come in
//     the order of their first property, Position first. List properties are skipped.
//
// Values are exact: each is stored in its channel as read. A float16 channel of the table
// comments takes float32 properties whose values must be float16 values; when a file holds
// others (a tool rewrote it as text with fewer digits), that channel takes the PLY's own
// float32 instead, with one warning naming the property. Reading a file with float16
// channels therefore reads its data twice, once to check them (when the stream can seek;
// otherwise such a value stops the read with an error). ASCII values must be as PLY writes
// them: integers in decimal with an optional sign, floats in C decimal notation, nan and
// inf.
//
// Memory: a fixed read buffer (64 KiB, more for vertices longer than that) and the table,
// whatever the number of vertices. Every problem is one conversion_error "<file>: ...".
#ifndef ZYKCONVERT_PLY_READER_HPP
#define ZYKCONVERT_PLY_READER_HPP

#include <cstdint>
#include <fstream>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "ply_format.hpp"
#include "ply_header.hpp"
#include "ply_input.hpp"
#include "tools/zykconvert/record_stream.hpp"

namespace zykconvert {

class ply_reader : public record_source {
 public:
  /// Receives warning lines (a channel read with the PLY's own type); may be empty.
  using warning_sink = std::function<void(const std::string&)>;

  /// Opens the file at `path` and reads its header.
  explicit ply_reader(const std::string& path, warning_sink warn = {});
  /// Reads from `in` (which must outlive the reader); `name` stands for the file in messages.
  ply_reader(std::istream& in, const std::string& name, warning_sink warn = {});
  ~ply_reader() override;

  const channel_table& channels() const override { return table; }
  std::uint64_t total() const override { return vertex_count; }
  std::uint64_t read(char* buffer, std::uint64_t max_records) override;

  /// Largest record accepted, in bytes (what a ZYK reader accepts).
  static constexpr std::uint64_t max_record_size = std::uint64_t{1} << 20;

 private:
  using encoding = ply_encoding;
  using store = ply_store;
  using property = ply_element_property;
  using element = ply_element;

  void open();
  element& vertex_element() { return header.elements[header.vertex_index]; }

  // The channel table: from the table comments, else by grouping the properties.
  void choose_channels();
  bool use_table_comments(element& vertex);
  void check_float16_values(element& vertex);

  // The data.
  void skip_elements_before_vertex();
  void skip_element(const element& e);
  void read_vertex(char* record);
  void read_fixed_vertex(char* record);
  void read_streamed_vertex(char* record);
  void store_value(const property& p, const unsigned char* value, char* record);

  // Input.
  void read_value(const property& p, unsigned char* value);
  void read_text_value(const property& p, unsigned char* value);
  void read_binary_value(const property& p, unsigned char* value);
  std::uint64_t read_list_count(const property& p);
  [[noreturn]] void fail(const std::string& problem) const;
  [[noreturn]] void truncated() const;

  std::string file_name;
  warning_sink warn;
  std::unique_ptr<std::ifstream> own_file;
  ply_input input;
  ply_header header;
  channel_table table;
  std::uint64_t vertex_count = 0;
  std::uint64_t vertices_read = 0;
  std::size_t fixed_vertex_size = 0;     ///< bytes of a binary vertex; 0 when it has lists
  bool started = false;                  ///< elements before the vertices have been skipped
  bool checking = false;                 ///< reading once to check the float16 values
  std::vector<std::size_t> not_float16;  ///< per property: vertex + 1 of the first misfit
};

}  // namespace zykconvert

#endif  // ZYKCONVERT_PLY_READER_HPP
