// zykconvert: at most a given number of threads for a VDB read's or write's parallel loops
// (OpenVDB's own among them), without limiting the rest of the process: the loops run in a
// TBB task arena of that many slots, which the frames read at once each have apart (a
// tbb::global_control would limit every thread of the process).
// Includes TBB: only the VDB reader's and writer's files include this header.
#ifndef ZYKCONVERT_VDB_THREAD_ARENA_HPP
#define ZYKCONVERT_VDB_THREAD_ARENA_HPP

#include <tbb/task_arena.h>

#include <optional>

namespace zykconvert {
namespace vdb {

class thread_arena {
 public:
  /// 0: every core, as TBB gives them.
  explicit thread_arena(unsigned threads) {
    if (threads > 0) arena.emplace(static_cast<int>(threads));
  }

  /// Runs work() on this thread, its parallel loops on at most the arena's threads; its
  /// error is rethrown here.
  template <class Work>
  void run(const Work& work) {
    if (arena) {
      arena->execute(work);
    } else {
      work();
    }
  }

 private:
  std::optional<tbb::task_arena> arena;
};

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_THREAD_ARENA_HPP
