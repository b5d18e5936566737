/*
 * Prints host messages and keeps a log of them that can be read back by kind. show prints the text
 * with a prefix and escapes but logs it raw, so console_lines returns the messages as they were
 * passed in, in order, until clear_console empties the log.
 */
#include "registry.h"

#include <zykhost/console.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace zykhost {
namespace {

struct line {
  console_kind kind;
  std::string text;
};

std::vector<line>& log() {
  static std::vector<line> lines;
  return lines;
}

const char* prefix(console_kind kind) {
  switch (kind) {
    case console_kind::error:
      return "Error: ";
    case console_kind::warning:
      return "Warning: ";
    default:
      return "";
  }
}

}  // namespace

std::string printable(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Compares the unsigned byte: where char is signed, UTF-8 bytes from 0x80 up would be negative
    // and get escaped.
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else {
      shown += "\\x";
      // High half first: byte 0x1b gives 1, then b, shown as \x1b.
      shown += digits[byte >> 4];
      shown += digits[byte & 0xF];
    }
  }
  return shown;
}

std::vector<std::string> console_lines(console_kind kind) {
  std::vector<std::string> texts;
  for (const line& l : log()) {
    if (l.kind == kind) texts.push_back(l.text);
  }
  return texts;
}

void clear_console() {
  log().clear();
}

namespace detail {

void show(console_kind kind, const std::string& text) {
  std::FILE* out = kind == console_kind::info ? stdout : stderr;
  std::fprintf(out, "%s%s\n", prefix(kind), printable(text).c_str());
  std::fflush(out);
  log().push_back({kind, text});
}

}  // namespace detail
}  // namespace zykhost
