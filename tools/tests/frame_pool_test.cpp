// The frames a sequence's conversion holds at once: never more than the cores, however many
// --jobs asks for (each frame in flight holds its records, a VDB output its whole grid).
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "tools/common/frame_pool.hpp"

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
