// The frames a sequence's conversion holds at once: never more than the cores, however many
// --jobs asks for (each frame in flight holds its records, a VDB output its whole grid).
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "tools/common/frame_pool.hpp"

#if defined(__linux__)
#include <sched.h>
#endif

TEST(FramePool, WorkersAreTheJobsBoundByTheCoresAndTheFrames) {
  struct bound {
    unsigned jobs;
    std::size_t frames;
    unsigned cores;
    unsigned workers;
  };
  const bound table[] = {
      {0, 1000, 8, 8},     // the default: one per core
      {1000, 1000, 8, 8},  // more jobs than cores buy nothing
      {9, 1000, 8, 8},     // one more than the cores
      {8, 1000, 8, 8},     // as many as the cores
      {4, 1000, 8, 4},     // fewer: as asked
      {1, 1000, 8, 1},     // one at a time
      {16, 3, 8, 3},       // fewer frames than workers
      {0, 3, 8, 3},        // the same by default
      {4, 0, 8, 1},        // no frame: one worker, which finds none
      {0, 10, 0, 1},       // cores unknown: one
      {4096, 10, 1, 1},    // one core
  };
  for (const bound& row : table) {
    SCOPED_TRACE(std::to_string(row.jobs) + " jobs, " + std::to_string(row.frames) + " frames, " +
                 std::to_string(row.cores) + " cores");
    EXPECT_EQ(zyktools::pool_workers(row.jobs, row.frames, row.cores), row.workers);
  }
  EXPECT_GE(zyktools::machine_cores(), 1u);
}

#if defined(__linux__)
// Held to one core (as taskset does), the cores are one, whatever the machine has; the mask
// given back, all of them again.
TEST(FramePool, MachineCoresAreTheAffinityMasks) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned held = zyktools::machine_cores();
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(held, 1u);
  EXPECT_EQ(zyktools::machine_cores(), static_cast<unsigned>(CPU_COUNT(&all)));
}
#endif
