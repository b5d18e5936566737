/*
 * Serves a stream's bytes as runs, lines or tokens out of one buffer, and the three can be mixed
 * because they share begin, end, taken and current_line. fill() tops the buffer up, and the other
 * calls consume from begin. Lines are counted where next_line() or next_token() consumes an LF, so
 * take() leaves current_line as it was.
 */
#include "ply_input.hpp"

#include <algorithm>
#include <cstring>

#include "tools/zykconvert/conversion_error.hpp"

namespace zykconvert {

namespace {

constexpr std::size_t min_buffer = std::size_t{1} << 16;
constexpr std::size_t max_token = 4096;

bool is_blank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

ply_input::ply_input(std::istream& in, const std::string& file_name)
    : in(in), file_name(file_name), origin(in.tellg()) {}

bool ply_input::rewind(const mark& place) {
  if (!can_rewind()) return false;
  // A pass that reached the end left eofbit and failbit set, and seekg does nothing while failbit
  // is set.
  in.clear();
  in.seekg(origin + static_cast<std::streamoff>(place.offset));
  if (!in) return false;
  begin = end = 0;
  input_ended = false;
  taken = place.offset;
  current_line = place.line;
  return true;
}

void ply_input::fail(const std::string& problem) const {
  throw conversion_error(file_name, problem);
}

bool ply_input::fill(std::size_t needed) {
  if (end - begin >= needed) return true;
  // Moving the unread bytes to the front lets the loop below compare end alone with needed. With
  // begin 65530, end 65536 and needed 12, the 6 bytes left move to 0 and the read asks for 65530
  // more.
  if (begin > 0) {
    std::memmove(buffer.data(), buffer.data() + begin, end - begin);
    end -= begin;
    begin = 0;
  }
  if (buffer.size() < std::max(needed, min_buffer)) buffer.resize(std::max(needed, min_buffer));
  while (end < needed && !input_ended) {
    in.read(reinterpret_cast<char*>(buffer.data() + end),
            static_cast<std::streamsize>(buffer.size() - end));
    const auto got = static_cast<std::size_t>(in.gcount());
    end += got;
    // Tested before the end of input, since badbit also makes the stream false and would pass for
    // a normal end.
    if (in.bad()) fail("read error");
    if (!in) input_ended = true;
  }
  return end - begin >= needed;
}

const unsigned char* ply_input::take(std::size_t size) {
  if (!fill(size)) return nullptr;
  const unsigned char* at = buffer.data() + begin;
  begin += size;
  taken += size;
  return at;
}

bool ply_input::next_line(std::string& line, std::size_t max_line) {
  line.clear();
  for (;;) {
    if (begin == end && !fill(1)) return !line.empty();
    const unsigned char c = buffer[begin++];
    ++taken;
    if (c == '\n') {
      ++current_line;
      break;
    }
    line.push_back(static_cast<char>(c));
    if (line.size() > max_line) fail("header line too long");
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

const std::string& ply_input::next_token() {
  token.clear();
  for (;;) {
    if (begin == end && !fill(1)) return token;
    const unsigned char c = buffer[begin];
    if (!is_blank(c)) break;
    if (c == '\n') ++current_line;
    ++begin;
    ++taken;
  }
  token_line_ = current_line;
  for (;;) {
    if (begin == end && !fill(1)) return token;
    const unsigned char c = buffer[begin];
    // The blank stays unread, so an LF right after the token is counted by the next call.
    if (is_blank(c)) return token;
    token.push_back(static_cast<char>(c));
    ++begin;
    ++taken;
    if (token.size() > max_token) fail("value too long in the data");
  }
}

}  // namespace zykconvert
