// zykhost --frames: the range argument and the frame number put into each argument.

#include "host/src/frame_name.h"
#include "host/src/frame_range.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Checks the two text steps behind the option: writing a frame number into a file argument, and
// reading numbers and ranges from text. The tests are tables walked by a loop, where SCOPED_TRACE
// names the row that failed. A parser refuses text by returning a result that tests false, so a
// result has to be checked before its fields are read.
TEST(FrameNameTest, TheLastRunOfHashesBecomesThePaddedFrame) {
  struct case_t {
    const char* argument;
    int frame;
    const char* expected;
  };
  // The length of the run is a minimum width that counts the minus sign: #### turns -1 into -001.
  // Twelve hashes give INT_MAX, which has ten digits, two leading zeros.
  const case_t cases[] = {
      {"out.####.zyk", 1, "out.0001.zyk"},
      {"out.####.zyk", 240, "out.0240.zyk"},
      {"out.####.zyk", 0, "out.0000.zyk"},
      {"out.####.zyk", -1, "out.-001.zyk"},
      {"out.####.zyk", -1234, "out.-1234.zyk"},
      {"out.####.zyk", 12345, "out.12345.zyk"},  // never cut
      {"out.#.zyk", 7, "out.7.zyk"},
      {"out.#.zyk", 42, "out.42.zyk"},
      {"out.#.zyk", -3, "out.-3.zyk"},
      {"#", 5, "5"},
      {"a##/b.###.zyk", 9, "a##/b.009.zyk"},  // only the last run
      {"shot#1.##", 3, "shot#1.03"},
      {"no hashes.zyk", 3, "no hashes.zyk"},
      {"", 3, ""},
      {"nParticle1", 3, "nParticle1"},
      {"f.##########.zyk", INT_MIN, "f.-2147483648.zyk"},
      {"f.############.zyk", INT_MAX, "f.002147483647.zyk"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(std::string(c.argument) + " at " + std::to_string(c.frame));
    EXPECT_EQ(zykhost::with_frame_number(c.argument, c.frame), c.expected);
  }
}

TEST(FrameRangeTest, TakesAToBWithAnOptionalStep) {
  struct case_t {
    const char* text;
    int first, last, step;
  };
  // The last row is hard on code that steps through it: INT_MIN plus the step is -1, then
  // 2147483646, and one more addition overflows int.
  const case_t cases[] = {
      {"1:240", 1, 240, 1},
      {"1:240:10", 1, 240, 10},
      {"-5:-1", -5, -1, 1},
      {"-3:3:2", -3, 3, 2},
      {"7:7", 7, 7, 1},
      {"0001:0010", 1, 10, 1},
      {"-2147483648:2147483647:2147483647", INT_MIN, INT_MAX, INT_MAX},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.text);
    const auto range = zykhost::parse_frame_range(c.text);
    // ASSERT ends the test here, since range-> on an empty result would be undefined.
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, c.first);
    EXPECT_EQ(range->last, c.last);
    EXPECT_EQ(range->step, c.step);
  }
}

TEST(FrameRangeTest, RefusesAnyOtherText) {
  for (const char* text :
       {"", "1", "1:", ":5", "5:1", "1:5:0", "1:5:-1", "1:5:", "1:5:2:3", "a:b", "1.5:3", "+1:3",
        "1 :3", "1:2147483648", "-2147483649:1", "1:99999999999999999999", "--1:2"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(zykhost::parse_frame_range(text));
  }
}

TEST(FrameRangeTest, AFrameNumberIsASignAndDigitsWithinInt) {
  EXPECT_EQ(zykhost::parse_frame_number("0"), 0);
  EXPECT_EQ(zykhost::parse_frame_number("-0"), 0);
  EXPECT_EQ(zykhost::parse_frame_number("-17"), -17);
  EXPECT_EQ(zykhost::parse_frame_number("2147483647"), INT_MAX);
  EXPECT_EQ(zykhost::parse_frame_number("-2147483648"), INT_MIN);
  for (const char* text : {"", "-", "2147483648", "-2147483649", "1e3", "12a", " 1", "0x10"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(zykhost::parse_frame_number(text));
  }
}

}  // namespace
