// The frames a sequence's conversion holds at once: never more than the cores, however many
// --jobs asks for (each frame in flight holds its records, a VDB output its whole grid).
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// Each worker calls the hook once, on its own thread, after its last frame: every frame a
// thread ran ended before that thread's call, and none started after it.
TEST(FramePool, EachWorkerCallsTheHookOnceAfterItsLastFrame) {
  for (const unsigned workers : {1u, 3u}) {
    SCOPED_TRACE(workers);
    std::mutex lock;
    std::map<std::thread::id, int> frames_left_open;  // frames started and not ended
    std::map<std::thread::id, int> frames_run;
    std::map<std::thread::id, int> calls;
    bool frame_after_call = false;
    zyktools::frame_pool pool(workers);
    pool.on_worker_done([&] {
      std::lock_guard<std::mutex> guard(lock);
      const auto self = std::this_thread::get_id();
      calls[self] += 1;
      EXPECT_EQ(frames_left_open[self], 0);
    });
    std::vector<std::int64_t> frames(20);
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<std::int64_t>(i);
    const zyktools::pool_result result = pool.run(
        frames,
        [&](std::int64_t) {
          const auto self = std::this_thread::get_id();
          {
            std::lock_guard<std::mutex> guard(lock);
            if (calls.count(self) != 0) frame_after_call = true;
            frames_left_open[self] += 1;
            frames_run[self] += 1;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          std::lock_guard<std::mutex> guard(lock);
          frames_left_open[self] -= 1;
        },
        [](std::size_t) {});
    EXPECT_EQ(result.finished, frames.size());
    EXPECT_FALSE(frame_after_call);
    EXPECT_EQ(calls.size(), workers);
    for (const auto& [thread, count] : calls) {
      EXPECT_EQ(count, 1);
      EXPECT_NE(thread, std::this_thread::get_id());
    }
    for (const auto& [thread, count] : frames_run) EXPECT_EQ(calls.count(thread), 1u);
  }
}
