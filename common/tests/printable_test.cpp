// Names in messages: the escaping rule against the table of cases that Python's package is
// tested against too (printable_cases.tsv).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/printable.hpp"

namespace {

struct printable_case {
  std::string bytes;
  std::string shown;
};

std::vector<printable_case> read_cases(const char* path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::vector<printable_case> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    EXPECT_NE(tab, std::string::npos) << line;
    if (tab == std::string::npos) continue;
    printable_case c;
    std::istringstream hex(line.substr(0, tab));
    unsigned int byte = 0;
    while (hex >> std::hex >> byte) c.bytes += static_cast<char>(byte);
    EXPECT_TRUE(hex.eof()) << line;
    c.shown = line.substr(tab + 1);
    cases.push_back(c);
  }
  return cases;
}

TEST(Printable, FollowsTheTableOfCases) {
  const std::vector<printable_case> cases = read_cases(ZYK_PRINTABLE_CASES);
  EXPECT_GE(cases.size(), 20u);  // the table was read, not an empty file
  for (const printable_case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(zykcommon::printable(c.bytes), c.shown);
  }
}

}  // namespace
