#include "frame_pool.hpp"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#if defined(__linux__)
#include <sched.h>
#endif

namespace zyktools {

unsigned pool_workers(unsigned jobs, std::size_t frames, unsigned cores) {
  cores = std::max(1u, cores);
  const unsigned wanted = jobs == 0 ? cores : std::min(jobs, cores);
  return static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(wanted, frames)));
}

unsigned machine_cores() {
#if defined(__linux__)
  // The cores this thread may run on (taskset, a container's cpuset), which
  // hardware_concurrency does not count.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

pool_result frame_pool::run(const std::vector<std::int64_t>& frames, const job& job,
                            const progress& progress) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    total_ = frames.size();
    next_ = finished_ = 0;
    stopped_ = false;
    failures_.clear();
  }
  // The workers run the jobs; this thread reports their progress as they finish.
  std::vector<std::thread> threads = start_workers(frames, job);
  if (threads.empty()) {
    running_ = 1;
    work(frames, job);
  }
  report_until_done(progress);
  for (std::thread& thread : threads) thread.join();

  std::sort(failures_.begin(), failures_.end(),
            [](const frame_failure& a, const frame_failure& b) { return a.frame < b.frame; });
  return {finished_, std::move(failures_)};
}

void frame_pool::locked(const std::function<void()>& f) {
  std::lock_guard<std::mutex> guard(lock_);
  f();
}

std::vector<std::thread> frame_pool::start_workers(const std::vector<std::int64_t>& frames,
                                                   const job& job) {
  std::vector<std::thread> threads;
  running_ = workers_;
  for (unsigned w = 0; w < workers_; ++w) {
    try {
      threads.emplace_back([this, &frames, &job] { work(frames, job); });
    } catch (const std::system_error&) {
      // No more threads to be had: the ones started do the work.
      std::lock_guard<std::mutex> guard(lock_);
      running_ -= workers_ - w;
      break;
    }
  }
  return threads;
}

void frame_pool::work(const std::vector<std::int64_t>& frames, const job& job) {
  std::size_t i = 0;
  while (take(i)) {
    const std::int64_t frame = frames[i];
    std::optional<std::string> failure;
    try {
      job(frame);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    finished(frame, std::move(failure));
  }
  if (worker_done_) worker_done_();
  worker_left();
}

// The index of the next frame to run, or false when there is none or the run stopped.
bool frame_pool::take(std::size_t& index) {
  std::lock_guard<std::mutex> guard(lock_);
  if (stopped_ || next_ == total_) return false;
  index = next_++;
  return true;
}

void frame_pool::finished(std::int64_t frame, std::optional<std::string> failure) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    ++finished_;
    if (failure) {
      failures_.push_back({frame, std::move(*failure)});
      stopped_ = true;
    }
  }
  changed_.notify_all();
}

void frame_pool::worker_left() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    --running_;
  }
  changed_.notify_all();
}

void frame_pool::report_until_done(const progress& progress) {
  std::unique_lock<std::mutex> guard(lock_);
  std::size_t shown = total_ + 1;  // no count yet: the first one is reported
  while (true) {
    if (finished_ != shown) {
      shown = finished_;
      progress(shown);
    }
    if (running_ == 0) break;
    changed_.wait(guard, [&] { return running_ == 0 || finished_ != shown; });
  }
}

}  // namespace zyktools
