#include "sequence_conversion.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#if ZYKCONVERT_HAS_VDB
#include <tbb/task_arena.h>
#endif

#include "conversion_error.hpp"
#include "file_formats.hpp"

#include "common/printable.hpp"
#include "tools/common/progress_line.hpp"

namespace zykconvert {
namespace {

void require_format(const std::string& pattern) {
  if (format_of(pattern) == nullptr) {
    throw conversion_error(pattern, "unknown format (use " + known_extensions() + ")");
  }
}

// One frame. On one thread, the frame's parallel loops (the VDB writer's) run in an arena of
// their own, on this thread alone: no other frame's thread takes up their work.
void convert_frame(const std::string& input, const std::string& output,
                   const conversion_options& options) {
#if ZYKCONVERT_HAS_VDB
  if (options.threads == 1) {
    tbb::task_arena own(1);
    own.execute([&] { convert(input, output, options); });
    return;
  }
#endif
  // Without VDB no format runs parallel loops of its own.
  convert(input, output, options);
}

unsigned frames_at_once(unsigned jobs, std::size_t frames) {
  if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<std::size_t>(jobs, frames));
}

// The frames handed out to the workers one at a time, in order, and what became of them.
// Every member is guarded by `lock`, which also guards standard error (the progress line
// and the warnings of the frames).
class frame_queue {
 public:
  explicit frame_queue(std::size_t frames) : total(frames) {}

  // The index of the next frame to convert, or false when there is none or the run stopped.
  bool take(std::size_t& index) {
    std::lock_guard<std::mutex> guard(lock);
    if (stopped || next == total) return false;
    index = next++;
    return true;
  }

  void finished(std::int64_t frame, std::optional<std::string> failure) {
    {
      std::lock_guard<std::mutex> guard(lock);
      ++done;
      if (failure) {
        failures.emplace_back(frame, std::move(*failure));
        stopped = true;
      }
    }
    changed.notify_all();
  }

  void worker_left() {
    {
      std::lock_guard<std::mutex> guard(lock);
      --workers;
    }
    changed.notify_all();
  }

  std::mutex lock;
  std::condition_variable changed;
  const std::size_t total;
  std::size_t next = 0;
  std::size_t done = 0;
  unsigned workers = 0;
  bool stopped = false;
  std::vector<std::pair<std::int64_t, std::string>> failures;
};

}  // namespace

sequence_result convert_sequence(const std::string& input, const std::string& output,
                                 const sequence_options& options) {
  const zykcommon::frame_pattern in_pattern(input);
  const zykcommon::frame_pattern out_pattern(output);
  require_format(input);
  require_format(output);
  const std::vector<std::int64_t> frames = zykcommon::sequence_frames(in_pattern, options.frames);

  const unsigned workers = frames_at_once(options.jobs, frames.size());
  frame_queue queue(frames.size());
  zyktools::progress_line progress(std::cerr, options.progress,
                                   "zykconvert: " + zykcommon::printable(output), "frames");

  conversion_options frame_options = options.frame;
  frame_options.progress = false;
  if (workers > 1 && frame_options.threads == 0) frame_options.threads = 1;
  if (options.frame.warn) {
    // A warning comes from a worker: it takes the line's lock and blanks the line first.
    frame_options.warn = [&queue, &progress, &options](const std::string& line) {
      std::lock_guard<std::mutex> guard(queue.lock);
      progress.clear();
      options.frame.warn(line);
    };
  }

  auto work = [&] {
    std::size_t i = 0;
    while (queue.take(i)) {
      const std::int64_t frame = frames[i];
      std::optional<std::string> failure;
      try {
        convert_frame(in_pattern.path(frame), out_pattern.path(frame), frame_options);
      } catch (const std::exception& e) {
        failure = std::string(e.what()) + " (frame " + std::to_string(frame) + ")";
      }
      queue.finished(frame, std::move(failure));
    }
    queue.worker_left();
  };

  // The workers convert the frames; this thread draws the progress line as they finish.
  std::vector<std::thread> threads;
  queue.workers = workers;
  for (unsigned w = 0; w < workers; ++w) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      // No more threads to be had: the ones started do the work.
      std::lock_guard<std::mutex> guard(queue.lock);
      queue.workers -= workers - w;
      break;
    }
  }
  if (threads.empty()) {
    queue.workers = 1;
    work();
  }
  {
    std::unique_lock<std::mutex> guard(queue.lock);
    std::size_t shown = frames.size() + 1;  // no count yet: the first one is drawn
    while (true) {
      if (queue.done != shown) {
        shown = queue.done;
        progress.update(shown, frames.size());
      }
      if (queue.workers == 0) break;
      queue.changed.wait(guard, [&] { return queue.workers == 0 || queue.done != shown; });
    }
    progress.clear();
  }
  for (std::thread& thread : threads) thread.join();

  std::sort(queue.failures.begin(), queue.failures.end());
  sequence_result result;
  result.frames = frames.size();
  result.written = queue.done - queue.failures.size();
  for (auto& failure : queue.failures) result.failures.push_back(std::move(failure.second));
  return result;
}

}  // namespace zykconvert
