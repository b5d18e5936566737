// zykconvert: the header of a PLY file as its reader takes it: "ply", a format of ascii,
// binary_little_endian or binary_big_endian version 1.0, elements and their properties,
// comments (of which the "zyk channel" ones are kept), obj_info lines and "end_header".
// Every problem is one conversion_error "<file>: ...".
#ifndef ZYKCONVERT_PLY_HEADER_HPP
#define ZYKCONVERT_PLY_HEADER_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ply_format.hpp"
#include "ply_input.hpp"

namespace zykconvert {

enum class ply_encoding { ascii, little_endian, big_endian };

/// How the reader stores the value of a vertex property in a record.
enum class ply_store { skip, copy, to_float64, to_float16 };

/// A property as the header declares it, and where the reader puts its value.
struct ply_element_property {
  std::string name;
  ply_type type;
  bool is_list = false;
  ply_type count_type = ply_type::uint8;
  // Where the value goes in a record (chosen with the channels; the header leaves it out).
  ply_store how = ply_store::skip;
  std::size_t channel = 0;  ///< index in the table, when stored
  std::uint64_t offset = 0;
  std::size_t in_vertex = 0;  ///< byte offset in a binary vertex without lists
};

struct ply_element {
  std::string name;
  std::uint64_t count = 0;
  std::vector<ply_element_property> properties;
};

struct ply_header {
  ply_encoding format = ply_encoding::ascii;
  std::vector<ply_element> elements;
  std::size_t vertex_index = 0;                       ///< of the element "vertex"
  std::vector<std::vector<std::string>> table_lines;  ///< "zyk channel" comments, split
};

/// Reads the header from `input`, up to and with its end_header line. Throws
/// conversion_error naming `file_name` for a file that is not a PLY file, a line it does
/// not know, a header longer than max_header_size, or one without a format line or a
/// vertex element.
ply_header read_ply_header(ply_input& input, const std::string& file_name);

/// A count as a header writes it: decimal digits alone, that fit in 64 bits.
bool parse_header_count(const std::string& text, std::uint64_t& value);

}  // namespace zykconvert

#endif  // ZYKCONVERT_PLY_HEADER_HPP
