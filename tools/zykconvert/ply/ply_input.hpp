// zykconvert: the bytes of a PLY file as its reader takes them: the header's lines, the
// ASCII data's blank-separated tokens and the binary data's runs of bytes, from a buffer
// that reads the stream in large pieces (64 KiB, more for a longer run).
#ifndef ZYKCONVERT_PLY_INPUT_HPP
#define ZYKCONVERT_PLY_INPUT_HPP

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace zykconvert {

class ply_input {
 public:
  /// Reads `in` (which must outlive this); `file_name` stands for the file in messages.
  /// Every call below throws conversion_error "<file>: read error" when the stream fails.
  ply_input(std::istream& in, const std::string& file_name);

  /// The next `size` bytes, valid until the next call; nullptr when the input ends first.
  const unsigned char* take(std::size_t size);

  /// The next line, without its LF or CRLF; false at the end of the input when no byte was
  /// left. Throws conversion_error "header line too long" past `max_line` bytes.
  bool next_line(std::string& line, std::size_t max_line);

  /// The next token after any blanks (space, tab, CR, LF); empty at the end of the input.
  /// Throws conversion_error "value too long in the data" past 4096 bytes.
  const std::string& next_token();

  /// The line (from 1) the last token began on, counting the header's lines.
  std::uint64_t token_line() const { return token_line_; }

  /// A place in the input to come back to.
  struct mark {
    std::uint64_t offset = 0;  ///< bytes taken since the start
    std::uint64_t line = 1;
  };
  /// Where the next byte is read from.
  mark here() const { return {taken, current_line}; }
  /// Whether rewind() can work: the stream told where it started.
  bool can_rewind() const { return origin != std::istream::pos_type(-1); }
  /// Reads again from `place`; false (the input unchanged) when the stream cannot seek.
  bool rewind(const mark& place);

 private:
  bool fill(std::size_t needed);
  [[noreturn]] void fail(const std::string& problem) const;

  std::istream& in;
  std::string file_name;
  std::vector<unsigned char> buffer;
  std::size_t begin = 0;  ///< first unread byte of buffer
  std::size_t end = 0;    ///< end of the bytes in buffer
  bool input_ended = false;
  std::string token;
  std::istream::pos_type origin;   ///< the stream's position at the start, -1 if unknown
  std::uint64_t taken = 0;         ///< bytes taken from the buffer since the start
  std::uint64_t current_line = 1;  ///< line of the next byte
  std::uint64_t token_line_ = 0;
};

}  // namespace zykconvert

#endif  // ZYKCONVERT_PLY_INPUT_HPP
