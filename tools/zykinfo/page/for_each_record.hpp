// zykinfo --html: a read over a file's records in batches, with a progress line.
#ifndef ZYKINFO_FOR_EACH_RECORD_HPP
#define ZYKINFO_FOR_EACH_RECORD_HPP

#include <zykio/zyk_ifstream.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tools/zykinfo/record_progress.hpp"

namespace zykinfo {

/// Calls f(record) for the records of the stream in file order, up to `limit` of them, with a
/// progress line called `step` when that is allowed and the run is long.
template <class F>
void for_each_record(zykio::zyk_ifstream& in, std::uint64_t limit, const progress_policy& policy,
                     const char* step, F f) {
  record_progress progress(policy, in, step, limit);
  const std::uint64_t size = in.record_size();
  const std::uint64_t batch = std::max<std::uint64_t>((1 << 16) / size, 1);
  std::vector<char> buffer(batch * size);
  std::uint64_t seen = 0;
  while (const std::uint64_t got = in.read_records(buffer.data(), std::min(batch, limit - seen))) {
    for (std::uint64_t r = 0; r < got; ++r) f(buffer.data() + r * size);
    seen += got;
    progress.update();
  }
  progress.clear();
}

}  // namespace zykinfo

#endif  // ZYKINFO_FOR_EACH_RECORD_HPP
