// The progress line: drawn in place, at most ten times a second, blanked at the end.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tools/common/progress_line.hpp"

using zyktools::progress_line;

namespace {

// What the line has written since the last look, emptied for the next.
std::string drawn(std::ostringstream& out) {
  const std::string text = out.str();
  out.str("");
  return text;
}

TEST(ProgressLine, RedrawsInPlaceAtMostTenTimesASecond) {
  std::ostringstream out;
  double now = 100;
  {
    progress_line line(out, true, "tool: checking a.zyk", "particles", [&now] { return now; });
    line.update(0, 1000);
    EXPECT_EQ(drawn(out), "\rtool: checking a.zyk: 0% (0 of 1000 particles)");
    now += 0.05;
    line.update(500, 1000);
    EXPECT_EQ(drawn(out), "");  // too soon
    now += 0.06;
    line.update(999, 1000);
    EXPECT_EQ(drawn(out), "\rtool: checking a.zyk: 99% (999 of 1000 particles)");
    now += 1;
    line.update(1000, 1000);
    EXPECT_EQ(drawn(out), "\rtool: checking a.zyk: 100% (1000 of 1000 particles)");
  }
  // The destructor blanks the longest line drawn and returns to its start.
  EXPECT_EQ(drawn(out), "\r" + std::string(51, ' ') + "\r");
}

TEST(ProgressLine, ShorterLineCoversTheLongerOneAndUnknownTotalCounts) {
  std::ostringstream out;
  double now = 0;
  progress_line line(out, true, "t", "records", [&now] { return now; });
  line.update(123456, 0);
  EXPECT_EQ(drawn(out), "\rt: 123456 records");
  now = 1;
  line.update(7, 0);
  EXPECT_EQ(drawn(out), "\rt: 7 records" + std::string(5, ' '));
  line.clear();
  EXPECT_EQ(drawn(out), "\r" + std::string(17, ' ') + "\r");
  line.clear();
  EXPECT_EQ(drawn(out), "");  // nothing left to blank
}

// The rate since the start, in millions a second; a note drawn at once, over the count.
TEST(ProgressLine, RateAndNote) {
  std::ostringstream out;
  double now = 10;
  progress_line line(out, true, "tool", "records", [&now] { return now; });
  line.show_rate();
  line.update(0, 8000000);
  EXPECT_EQ(drawn(out), "\rtool: 0% (0 of 8000000 records, 0.00 M records/s)");
  now = 12;
  line.update(5000000, 8000000);
  EXPECT_EQ(drawn(out), "\rtool: 62% (5000000 of 8000000 records, 2.50 M records/s)");
  now = 14;
  line.update(3000000, 0);
  EXPECT_EQ(drawn(out), "\rtool: 3000000 records, 0.75 M records/s" + std::string(17, ' '));
  line.note("writing");
  EXPECT_EQ(drawn(out), "\rtool: writing" + std::string(43, ' '));
  line.update(8000000, 8000000);
  EXPECT_EQ(drawn(out), "") << "an update right after the note waits its turn";
}

TEST(ProgressLine, HiddenLineWritesNothing) {
  std::ostringstream out;
  {
    progress_line line(out, false, "t");
    line.update(1, 2);
    line.update(2, 2);
    line.note("n");
    line.clear();
  }
  EXPECT_EQ(out.str(), "");
}

}  // namespace
