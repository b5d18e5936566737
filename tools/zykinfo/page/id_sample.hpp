// zykinfo --html of a sequence: a sample of the particles chosen by their ID, so that a
// particle in the sample is in it in every frame it lives in.
//
// Each ID is hashed to 64 bits (id_hash); a particle is kept when the top `bucket_bits`
// bits of its hash fall below a limit. The limit is chosen from a count of the drawable
// records of every frame per bucket (a first pass over the sequence): the most buckets
// whose records, over all frames, stay within the budget. So the page holds at most the
// budget, and fewer by at most the records of one bucket (about total / 2^20).
#ifndef ZYKINFO_ID_SAMPLE_HPP
#define ZYKINFO_ID_SAMPLE_HPP

#include <atomic>
#include <cstdint>
#include <memory>

namespace zykinfo {

/// A 64-bit hash of an ID, read as a double: an integer value hashes as that integer (so
/// the ID's type does not matter), any other as the bits of the double.
std::uint64_t id_hash(double id);

class id_sample {
 public:
  static constexpr int bucket_bits = 20;

  id_sample() : counts_(new std::atomic<std::uint64_t>[buckets]()) {}

  /// Counts a drawable record of hash `hash` (first pass); frames read side by side count
  /// at once.
  void count(std::uint64_t hash) { counts_[bucket(hash)].fetch_add(1, std::memory_order_relaxed); }

  /// Chooses the limit for a budget of `budget` records; returns the records kept.
  std::uint64_t choose(std::uint64_t budget);

  /// Keeps every record, uncounted: for a sequence whose headers promise no more records
  /// than the budget, which choose would keep whole.
  void keep_every() { limit_ = buckets; }

  /// Whether a record of hash `hash` is kept (second pass, after choose).
  bool keeps(std::uint64_t hash) const { return bucket(hash) < limit_; }

 private:
  static std::size_t bucket(std::uint64_t hash) {
    return static_cast<std::size_t>(hash >> (64 - bucket_bits));
  }

  static constexpr std::size_t buckets = std::size_t{1} << bucket_bits;
  std::unique_ptr<std::atomic<std::uint64_t>[]> counts_;  ///< zeroed
  std::size_t limit_ = 0;
};

}  // namespace zykinfo

#endif  // ZYKINFO_ID_SAMPLE_HPP
