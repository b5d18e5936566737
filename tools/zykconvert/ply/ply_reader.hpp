// zykconvert: reads the vertices of a PLY file as records.
//
// Opening reads the header; each read() then decodes vertices into packed records. The
// header is checked first: "ply", a format of ascii, binary_little_endian or
// binary_big_endian version 1.0, elements and their properties, "end_header". Elements
// before "vertex" are skipped (their data read past), those after it never read.
//
// Channels from the vertex properties (see ply_format.hpp for the writer's side):
//   - When the header's "zyk channel" comments describe exactly the vertex properties
//     present, those channels are the table (names, types and arities restored).
//   - Otherwise: the usual names of other programs become their channels (x y z Position,
//     red green blue Color, alpha Opacity, nx ny nz Normal, u v UV; see
//     usual_property_names), each while no property of the channel's own name is there; a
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
  enum class encoding { ascii, little_endian, big_endian };
  enum class store { skip, copy, to_float64, to_float16 };

  struct property {
    std::string name;
    ply_type type;
    bool is_list = false;
    ply_type count_type = ply_type::uint8;
    // Where the value goes in a record.
    store how = store::skip;
    std::size_t channel = 0;  ///< index in the table, when stored
    std::uint64_t offset = 0;
    std::size_t in_vertex = 0;  ///< byte offset in a binary vertex without lists
  };
  struct element {
    std::string name;
    std::uint64_t count = 0;
    std::vector<property> properties;
  };

  /// A channel the vertex properties make: its name and its properties, in record order.
  struct planned_channel {
    std::string name;
    std::vector<std::size_t> members;
  };

  // The header.
  void read_header();
  void read_comment_line(const std::vector<std::string>& words);
  void read_format_line(const std::vector<std::string>& words, const std::string& line);
  void read_element_line(const std::vector<std::string>& words, const std::string& line);
  void read_property_line(const std::vector<std::string>& words, const std::string& line);
  void find_vertex_element();

  // The channel table: from the table comments, else by grouping the properties.
  void choose_channels();
  bool use_table_comments(element& vertex);
  bool table_from_comments(element& vertex, channel_table& candidate) const;
  void place_comment_channels(element& vertex, const channel_table& candidate);
  void check_float16_values(element& vertex);
  void group_properties(element& vertex);
  void plan_usual_names(const std::vector<property>& props, std::vector<bool>& claimed,
                        std::vector<planned_channel>& planned) const;
  static void plan_other_channels(const std::vector<property>& props,
                                  const std::vector<bool>& claimed,
                                  std::vector<planned_channel>& planned);
  void add_planned_channel(std::vector<property>& props, const planned_channel& planned);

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
  encoding format = encoding::ascii;
  std::vector<element> elements;
  std::size_t vertex_index = 0;
  std::vector<std::vector<std::string>> table_lines;  ///< "zyk channel" comments, split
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
