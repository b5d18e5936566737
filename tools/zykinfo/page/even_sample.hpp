// zykinfo: an even sample of n items out of a stream of `total`, decided one item at a time.
//
// Each item adds n to a counter that starts at total / 2; when the counter reaches total, the
// item is taken and total is subtracted. Over `total` items exactly min(n, total) are taken,
// one in every total / n on average, the gaps differing by at most one item, the first and
// the last within one gap of either end. For total 10 and n 4: items 1, 3, 6 and 8.
#ifndef ZYKINFO_EVEN_SAMPLE_HPP
#define ZYKINFO_EVEN_SAMPLE_HPP

#include <algorithm>
#include <cstdint>

namespace zykinfo {

class even_sample {
 public:
  even_sample(std::uint64_t total, std::uint64_t n)
      : total_(total), n_(std::min(n, total)), counter_(total / 2) {}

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

 private:
  std::uint64_t total_;
  std::uint64_t n_;
  std::uint64_t counter_;  ///< below total_ (a record count, < 2^63): adding n_ cannot overflow
  std::uint64_t taken_ = 0;
};

}  // namespace zykinfo

#endif  // ZYKINFO_EVEN_SAMPLE_HPP
