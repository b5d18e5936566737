// zykinfo: rows of text printed as aligned columns.
#ifndef ZYKINFO_TEXT_TABLE_HPP
#define ZYKINFO_TEXT_TABLE_HPP

#include <ostream>
#include <string>
#include <vector>

namespace zykinfo {

/// Collects rows of cells; print() writes them with every column padded to its widest cell
/// and two blanks between columns, after `indent` blanks, without trailing blanks.
class text_table {
 public:
  void add_row(std::vector<std::string> cells);
  void print(std::ostream& out, std::size_t indent) const;

 private:
  std::vector<std::vector<std::string>> rows;
};

}  // namespace zykinfo

#endif  // ZYKINFO_TEXT_TABLE_HPP
