// zykinfo: an even sample of n items out of a stream of `total`, decided one item at a time.
//
// Each item adds n to a counter that starts at total / 2; when the counter reaches total, the
// item is taken and total is subtracted. Over `total` items exactly min(n, total) are taken,
// one in every total / n on average, the gaps differing by at most one item, the first and
// the last within one gap of either end. For total 10 and n 4: items 1, 3, 6 and 8.
//
// The counter after `seen` items is (total / 2 + seen * n) mod total and the items taken
// (total / 2 + seen * n) / total, so a sample can start at any item (after()): pieces of the
// stream sampled side by side take what one sample over the whole stream takes.
#ifndef ZYKINFO_EVEN_SAMPLE_HPP
#define ZYKINFO_EVEN_SAMPLE_HPP

#include <algorithm>
#include <cstdint>

namespace zykinfo {

class even_sample {
 public:
  even_sample(std::uint64_t total, std::uint64_t n)
      : total_(total), n_(std::min(n, total)), counter_(total / 2) {}

  /// The sample as it stands once the first `seen` items (at most total) have been seen.
  static even_sample after(std::uint64_t total, std::uint64_t n, std::uint64_t seen) {
    even_sample s(total, n);
    if (total == 0) return s;
    __extension__ typedef unsigned __int128 wide;  // seen * n may pass 64 bits
    const wide x = wide{total / 2} + wide{seen} * s.n_;
    s.taken_ = static_cast<std::uint64_t>(x / total);
    s.counter_ = static_cast<std::uint64_t>(x % total);
    return s;
  }

  /// Whether to take the next item. Past `total` items, nothing more is taken.
  bool take() {
    if (taken_ == n_) return false;
    counter_ += n_;
    if (counter_ < total_) return false;
    counter_ -= total_;
    ++taken_;
    return true;
  }

  /// The number of items the sample holds once `total` items have been seen.
  std::uint64_t size() const { return n_; }

  /// The items taken so far.
  std::uint64_t taken() const { return taken_; }

 private:
  std::uint64_t total_;
  std::uint64_t n_;
  std::uint64_t counter_;  ///< below total_ (a record count, < 2^63): adding n_ cannot overflow
  std::uint64_t taken_ = 0;
};

}  // namespace zykinfo

#endif  // ZYKINFO_EVEN_SAMPLE_HPP
