// The even sample started part way (even_sample::after) takes what the sample taken item by
// item from the start takes from there on, so that pieces of a file sampled apart agree.
#include <gtest/gtest.h>

#include <cstdint>

#include "tools/zykinfo/page/even_sample.hpp"

namespace {

using zykinfo::even_sample;

TEST(EvenSample, StartedAtAnyItemGoesOnAsTheWholeStream) {
  const struct {
    std::uint64_t total, n;
  } cases[] = {{10, 4}, {10007, 1000}, {1000, 999}, {1000, 1}, {64, 64}, {5, 100}, {7, 0}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.total) + " " + std::to_string(c.n));
    even_sample whole(c.total, c.n);
    for (std::uint64_t seen = 0; seen <= c.total; ++seen) {
      even_sample part = even_sample::after(c.total, c.n, seen);
      ASSERT_EQ(part.taken(), whole.taken()) << "after " << seen;
      // The next few items (and those past the end: none) as the whole stream takes them.
      even_sample ahead = whole;
      for (int k = 0; k < 5; ++k) ASSERT_EQ(part.take(), ahead.take()) << seen << " + " << k;
      if (seen < c.total) whole.take();
    }
    EXPECT_EQ(whole.taken(), whole.size());
  }
  EXPECT_EQ(even_sample::after(0, 5, 0).taken(), 0u);
}

// Where seen * n passes 64 bits: 2^39 items seen of 2^40, sampling 2^30, took half of 2^30.
TEST(EvenSample, StartsPartWayInHugeStreams) {
  const std::uint64_t total = std::uint64_t{1} << 40;
  const std::uint64_t n = std::uint64_t{1} << 30;
  EXPECT_EQ(even_sample::after(total, n, total / 2).taken(), n / 2);
  EXPECT_EQ(even_sample::after(total, n, total).taken(), n);
  // The item that takes the first pick: total / 2 + k * n reaches total at k = 512.
  even_sample s = even_sample::after(total, n, 511);
  EXPECT_EQ(s.taken(), 0u);
  EXPECT_TRUE(s.take());
}

}  // namespace
