/*
 * Prints each host message to a standard stream and records it in one shared list, which callers
 * read back by kind or clear.
 */
#include "registry.h"

#include <zykhost/console.h>

#include "common/printable.hpp"

#include <cstdio>
#include <utility>
#include <vector>

namespace zykhost {
namespace {

struct line {
  console_kind kind;
  std::string text;
};

// Built on first use, so a message shown during another file's static initialization still finds a
// live list.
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
  // Prefix and escaping are for the stream only: an error "x" prints as "Error: x" but is recorded
  // as "x".
  std::fprintf(out, "%s%s\n", prefix(kind), zykcommon::printable(text).c_str());
  // Without this, buffered stdout lines could appear after later stderr ones.
  std::fflush(out);
  log().push_back({kind, text});
}

}  // namespace detail
}  // namespace zykhost
