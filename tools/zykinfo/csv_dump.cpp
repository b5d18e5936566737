/*
 * Flattens the channels into components, prints their names as a header row, then formats one
 * record at a time into a reused line buffer.
 */
#include "csv_dump.hpp"

#include <string>
#include <vector>

#include "element_value.hpp"
#include "record_components.hpp"
#include "record_progress.hpp"

namespace zykinfo {
namespace {

// A header cell, quoted when the channel name holds a comma, a quote or a line break.
std::string csv_cell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    // A quote inside a quoted cell is doubled: a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

void dump_csv(std::ostream& out, zykio::zyk_ifstream& in, std::uint64_t head,
              const progress_policy& policy) {
  const std::vector<record_component> components = record_components(in.get_layout());
  if (components.empty()) {
    // Nothing to print, but the body is still read through, so errors in it surface.
    in.skip_to_end();
    return;
  }

  std::string line;
  for (std::size_t c = 0; c < components.size(); ++c) {
    if (c > 0) line += ',';
    line += csv_cell(components[c].name);
  }
  out << line << '\n';

  record_progress progress(policy, in, "dumping", head);
  for (std::uint64_t r = 0; r < head; ++r) {
    if (r % 1024 == 0) progress.update();
    const char* record = in.read_next_record();
    // Null means that the records ran out before `head`, which may be far larger than the count.
    if (record == nullptr) break;
    line.clear();
    for (std::size_t c = 0; c < components.size(); ++c) {
      if (c > 0) line += ',';
      append_element_text(line, components[c].type, record + components[c].offset);
    }
    line += '\n';
    out << line;
  }
}

}  // namespace zykinfo
