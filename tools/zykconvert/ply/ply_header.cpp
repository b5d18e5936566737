/*
 * Reads the text header of a PLY file into a ply_header and stops just after end_header, so the
 * input is left where the element data begins. read_ply_header runs one header_parser, whose loop
 * splits each line into words and picks a handler by the first word. The handlers fill the shared
 * header in file order, so a property line depends on the element line before it. The format and
 * vertex requirements can only be judged once the loop has ended. Any problem ends the parse
 * through fail, which throws.
 */
#include "ply_header.hpp"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "tools/zykconvert/conversion_error.hpp"

namespace zykconvert {
namespace {

// Runs of blanks count as one separator and leading or trailing ones vanish, so a blank line gives
// an empty vector.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream stream(line);
  std::string word;
  while (stream >> word) words.push_back(word);
  return words;
}

// Reads one header, line by line, into `header`.
class header_parser {
 public:
  header_parser(ply_input& input, const std::string& file_name, ply_header& header)
      : input(input), file_name(file_name), header(header) {}

  void read_header();

 private:
  void read_comment_line(const std::vector<std::string>& words);
  void read_format_line(const std::vector<std::string>& words, const std::string& line);
  void read_element_line(const std::vector<std::string>& words, const std::string& line);
  void read_property_line(const std::vector<std::string>& words, const std::string& line);
  void find_vertex_element();
  [[noreturn]] void fail(const std::string& problem) const {
    throw conversion_error(file_name, problem);
  }

  // References only: the input, the name and the header must outlive the parser, which
  // read_ply_header ensures by using a temporary.
  ply_input& input;
  const std::string& file_name;
  ply_header& header;
};

void header_parser::read_header() {
  std::string line;
  if (!input.next_line(line, max_header_size)) fail("empty file, not a PLY file");
  if (line != "ply") fail("not a PLY file (no \"ply\" line)");
  // Running total with one byte per line end, so "ply" counts as 4. next_line gets the limit for a
  // single line; this total holds many short lines to the same limit.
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

void header_parser::read_comment_line(const std::vector<std::string>& words) {
  // Only the first three words are checked here. The whole split line is kept, so in "comment zyk
  // channel Density float32 1" table_from_comments finds the name at index 3, the type at 4 and
  // the arity at 5, and rejects malformed lines itself.
  if (words.size() >= 3 && words[1] == "zyk" && words[2] == "channel") {
    header.table_lines.push_back(words);
  }
}

void header_parser::read_format_line(const std::vector<std::string>& words,
                                     const std::string& line) {
  if (words.size() != 3 || words[2] != "1.0") fail("bad format line \"" + line + "\"");
  if (words[1] == "ascii") {
    header.format = ply_encoding::ascii;
  } else if (words[1] == "binary_little_endian") {
    header.format = ply_encoding::little_endian;
  } else if (words[1] == "binary_big_endian") {
    header.format = ply_encoding::big_endian;
  } else {
    fail("unknown format \"" + words[1] + "\"");
  }
}

void header_parser::read_element_line(const std::vector<std::string>& words,
                                      const std::string& line) {
  ply_element e;
  if (words.size() != 3 || !parse_header_count(words[2], e.count)) {
    fail("bad element line \"" + line + "\"");
  }
  e.name = words[1];
  header.elements.push_back(e);
}

void header_parser::read_property_line(const std::vector<std::string>& words,
                                       const std::string& line) {
  if (header.elements.empty()) fail("property before any element: \"" + line + "\"");
  // A property belongs to the element declared last, so the order of header lines carries meaning.
  ply_element& e = header.elements.back();
  // Tested before the append: the 65536th property is accepted and the next one fails.
  if (e.properties.size() >= max_properties) {
    fail("more than " + std::to_string(max_properties) + " properties in an element");
  }
  ply_element_property p;
  // "property list uchar int vertex_indices" is five words. The count type must be an integer
  // type, and for a list p.type holds the type of the items.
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

void header_parser::find_vertex_element() {
  const auto vertex = std::find_if(header.elements.begin(), header.elements.end(),
                                   [](const ply_element& e) { return e.name == "vertex"; });
  if (vertex == header.elements.end()) fail("no vertex element");
  // Stored as an index, which stays valid when the header is copied or moved. With several
  // elements named "vertex", the first is taken.
  header.vertex_index = static_cast<std::size_t>(vertex - header.elements.begin());
}

}  // namespace

ply_header read_ply_header(ply_input& input, const std::string& file_name) {
  ply_header header;
  header_parser(input, file_name, header).read_header();
  return header;
}

// from_chars takes no leading blank or plus sign, and no minus for an unsigned value. Requiring
// the end pointer to reach the end refuses "12a", though value is then already 12, so use it only
// when the result is true.
bool parse_header_count(const std::string& text, std::uint64_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto result = std::from_chars(first, last, value);
  return !text.empty() && result.ec == std::errc() && result.ptr == last;
}

}  // namespace zykconvert
