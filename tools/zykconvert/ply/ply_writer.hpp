// zykconvert: writes records as the vertices of a PLY file, binary little-endian or ASCII.
//
// The header holds one element "vertex" with the properties of ply_format.hpp and one
// "zyk channel" comment per channel; then every record becomes one vertex, in order. ASCII
// writes one line per vertex, its values separated by one space, each in the shortest form
// that reads back to the same bytes (format_ply_value in ply_values.hpp): a float16 channel
// as the float32 its value widens to (exact, the value other readers get), integers as
// integers.
#ifndef ZYKCONVERT_PLY_WRITER_HPP
#define ZYKCONVERT_PLY_WRITER_HPP

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "ply_format.hpp"
#include "tools/zykconvert/record_stream.hpp"

namespace zykconvert {

class ply_writer : public record_sink {
 public:
  /// Creates the file at `path` for `count` records of `table` and writes the header;
  /// `ascii`: "format ascii 1.0", else binary little-endian. `name` stands for the file in
  /// messages. Throws conversion_error naming the channel, before the file is made, when a
  /// channel cannot be a PLY property (see vertex_properties) or the header would be longer
  /// than max_header_size.
  ply_writer(const std::string& path, const std::string& name, const channel_table& table,
             std::uint64_t count, bool ascii = false);

  void write(const char* records, std::uint64_t count) override;

  /// Flushes and closes the file; throws unless exactly `count` records were written.
  void finish() override;

 private:
  struct column {
    std::uint64_t offset;  ///< in the record
    std::size_t size;      ///< bytes in the record
    enum class kind { copy, half_to_float, to_byte } how;
    zykio::data_types::enum_t type;  ///< the channel's type (for to_byte)
    double full = 1;                 ///< the colour value standing for 1 (for to_byte)
    ply_type written;                ///< the property's type
  };

  void append_text_row();
  [[noreturn]] void write_failed() const;

  std::string file_name;
  std::ofstream file;
  std::uint64_t record_size;
  std::uint64_t expected;
  bool ascii;
  std::uint64_t written = 0;
  std::vector<column> columns;
  std::vector<char> row;
  std::vector<char> out;  ///< rows waiting to be written
};

}  // namespace zykconvert

#endif  // ZYKCONVERT_PLY_WRITER_HPP
