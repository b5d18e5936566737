/*
 * Keeps all rows until they are printed, since a column's width is known only after the last row.
 */
#include "text_table.hpp"

#include <algorithm>

namespace zykinfo {

void text_table::add_row(std::vector<std::string> cells) {
  rows.push_back(std::move(cells));
}

void text_table::print(std::ostream& out, std::size_t indent) const {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    // Rows may have different lengths; the widths grow to fit the longest.
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  for (const auto& row : rows) {
    std::string line(indent, ' ');
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // The last cell of a row gets no padding.
      if (c + 1 < row.size()) line += std::string(widths[c] - row[c].size() + 2, ' ');
    }
    out << line << '\n';
  }
}

}  // namespace zykinfo
