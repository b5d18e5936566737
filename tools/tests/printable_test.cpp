// Names and paths in tools' lines: control characters escaped, everything else kept.
#include <gtest/gtest.h>

#include <string>

#include "tools/common/printable.hpp"

namespace {

// Compares printable's result with the expected text for control bytes, two-byte UTF-8 control
// characters and text that must pass unchanged, such as a cut-off UTF-8 sequence.
TEST(Printable, EscapesControlCharactersOnly) {
  // The NUL row gives its length, or the string would end at the NUL. The C1 literal is split
  // because a \x escape takes in every hex digit that follows, here the 31.
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"Position", "Position"},
      {"", ""},
      {"two\nlines\r\n", "two\\nlines\\r\\n"},
      {"tab\there", "tab\\there"},
      {"\x1B[31mred", "\\x1B[31mred"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"\x01\x1F\x7F", "\\x01\\x1F\\x7F"},
      {"C1 \xC2\x9B"
       "31m and \xC2\x80",
       "C1 \\u009B31m and \\u0080"},
      {"caf\xC3\xA9 \xC2\xA0 \xE2\x82\xAC", "caf\xC3\xA9 \xC2\xA0 \xE2\x82\xAC"},  // UTF-8 kept
      {"back\\slash", "back\\slash"},
      {"ends in \xC2", "ends in \xC2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(zyktools::printable(c.text), c.shown);
  }
}

}  // namespace
