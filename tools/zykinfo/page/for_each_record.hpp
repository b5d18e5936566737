// zykinfo --html: a read over a file's records in batches, with a progress line.
#ifndef ZYKINFO_FOR_EACH_RECORD_HPP
#define ZYKINFO_FOR_EACH_RECORD_HPP

#include <zykio/zyk_ifstream.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "tools/zykinfo/record_progress.hpp"

namespace zykinfo {

/// The bytes of records that reads may keep in memory, shared by frames read side by side:
/// once a read would need more than is left, it is given up for every read.
class keep_budget {
 public:
  explicit keep_budget(std::uint64_t bytes) : left_(bytes) {}

  /// Takes `bytes` of what is left; false, and given up, when they do not fit.
  bool take(std::uint64_t bytes) {
    std::uint64_t left = left_.load();
    while (!given_up() && bytes <= left) {
      if (left_.compare_exchange_weak(left, left - bytes)) return true;
    }
    given_up_ = true;
    return false;
  }

  bool given_up() const { return given_up_.load(); }

  /// The bytes left, for a read that chooses what to ask for.
  std::uint64_t left() const { return given_up() ? 0 : left_.load(); }

 private:
  std::atomic<std::uint64_t> left_;
  std::atomic<bool> given_up_{false};
};

/// Where a read keeps the records it reads: at the end of `records`, while `budget` gives
/// the bytes; past that the read empties `records` and sets `full`.
struct record_keeper {
  std::vector<char>& records;
  keep_budget& budget;
  std::uint64_t taken = 0;  ///< bytes of `budget` that `records` may take
  bool full = false;
};

/// Calls f(record) for the records of the stream in file order, up to `limit` of them, with a
/// progress line called `step` when that is allowed and the run is long; the records read
/// into `keep`'s records, when given, else into a buffer of their own.
template <class F>
void for_each_record(zykio::zyk_ifstream& in, std::uint64_t limit, const progress_policy& policy,
                     const char* step, F f, record_keeper* keep = nullptr) {
  record_progress progress(policy, in, step, limit);
  const std::uint64_t size = in.record_size();
  const std::uint64_t batch = std::max<std::uint64_t>((1 << 16) / size, 1);
  std::vector<char> buffer;
  if (keep && in.particle_count() > 0) {  // the count a closed file's header gives
    const std::uint64_t bytes = static_cast<std::uint64_t>(in.particle_count()) * size;
    if (keep->budget.take(bytes)) {
      keep->taken = bytes;
      // The last read asks for a whole batch.
      keep->records.reserve(keep->records.size() + bytes + batch * size);
    }
  }
  std::uint64_t seen = 0;
  for (;;) {
    const std::uint64_t want = std::min(batch, limit - seen);
    if (keep) {
      const std::uint64_t need = keep->records.size() + want * size;
      if (keep->budget.given_up() ||
          (need > keep->taken && !keep->budget.take(need - keep->taken))) {
        keep->full = true;
        keep->records = {};
        keep = nullptr;
      } else {
        keep->taken = std::max(keep->taken, need);
      }
    }
    std::vector<char>& into = keep ? keep->records : buffer;
    const std::size_t at = keep ? into.size() : 0;
    if (into.size() < at + want * size) into.resize(at + want * size);
    const std::uint64_t got = in.read_records(into.data() + at, want);
    if (keep) into.resize(at + got * size);
    if (got == 0) break;
    for (std::uint64_t r = 0; r < got; ++r) f(into.data() + at + r * size);
    seen += got;
    progress.update();
  }
  progress.clear();
}

/// Calls f(record) for each record of `size` bytes held in `records`, in order.
template <class F>
void for_each_kept_record(const std::vector<char>& records, std::uint64_t size, F f) {
  for (std::size_t at = 0; at + size <= records.size(); at += size) f(records.data() + at);
}

}  // namespace zykinfo

#endif  // ZYKINFO_FOR_EACH_RECORD_HPP
