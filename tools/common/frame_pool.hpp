// A sequence's frames run as jobs on a few worker threads at once (zykconvert, zykinfo).
#ifndef ZYKTOOLS_FRAME_POOL_HPP
#define ZYKTOOLS_FRAME_POOL_HPP

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zyktools {

/// A frame whose job threw: its number and the exception's message.
struct frame_failure {
  std::int64_t frame;
  std::string message;
};

/// What became of the frames of one run.
struct pool_result {
  std::size_t finished = 0;             ///< jobs that ended, failed ones included
  std::vector<frame_failure> failures;  ///< in frame order
};

/// The workers a run of `frames` frames gets for `--jobs jobs` (0: one per core) on `cores`
/// cores: never more than the cores, since a frame beyond them runs no sooner and only holds
/// its memory (a VDB output its whole grid), nor than the frames; at least one.
unsigned pool_workers(unsigned jobs, std::size_t frames, unsigned cores);

/// The cores (hardware threads) this process may run on: on Linux those of its affinity
/// mask (taskset), elsewhere the machine's as the standard library sees them; 1 when it
/// cannot tell.
unsigned machine_cores();

/// Runs one job per frame on N workers, handing the frames out one at a time in order. After
/// a job throws no other frame is started; those in flight finish.
class frame_pool {
 public:
  using job = std::function<void(std::int64_t frame)>;
  /// Called on the thread that runs the pool, under its lock: with 0 first, then each time
  /// the count of finished jobs changes.
  using progress = std::function<void(std::size_t finished)>;

  /// `workers` threads; when none can be started the calling thread does the work.
  explicit frame_pool(unsigned workers) : workers_(workers) {}
  frame_pool(const frame_pool&) = delete;
  frame_pool& operator=(const frame_pool&) = delete;

  /// Runs `job` for each of `frames` and returns once every worker is done.
  pool_result run(const std::vector<std::int64_t>& frames, const job& job,
                  const progress& progress);

  /// Runs `f` under the lock that `progress` is called under: for a job that writes beside
  /// the progress line (both on standard error).
  void locked(const std::function<void()>& f);

  /// Has each worker call `f` on its own thread once no frame is left for it to take, before
  /// it ends (the others may still run their last frames). Set before run().
  void on_worker_done(std::function<void()> f) { worker_done_ = std::move(f); }

 private:
  std::vector<std::thread> start_workers(const std::vector<std::int64_t>& frames, const job& job);
  void work(const std::vector<std::int64_t>& frames, const job& job);
  bool take(std::size_t& index);
  void finished(std::int64_t frame, std::optional<std::string> failure);
  void worker_left();
  void report_until_done(const progress& progress);

  const unsigned workers_;
  std::function<void()> worker_done_;
  // Every member below is guarded by `lock_`.
  std::mutex lock_;
  std::condition_variable changed_;
  std::size_t total_ = 0;
  std::size_t next_ = 0;
  std::size_t finished_ = 0;
  unsigned running_ = 0;  ///< workers not yet left
  bool stopped_ = false;
  std::vector<frame_failure> failures_;
};

}  // namespace zyktools

#endif  // ZYKTOOLS_FRAME_POOL_HPP
