#include "id_sample.hpp"

#include <cmath>
#include <cstring>

namespace zykinfo {

std::uint64_t id_hash(double id) {
  std::uint64_t key;
  if (std::trunc(id) == id && std::fabs(id) < 9.2e18) {
    key = static_cast<std::uint64_t>(static_cast<std::int64_t>(id));
  } else {
    std::memcpy(&key, &id, sizeof key);
  }
  // The finaliser of splitmix64: every bit of the key moves every bit of the hash.
  key ^= key >> 30;
  key *= 0xbf58476d1ce4e5b9u;
  key ^= key >> 27;
  key *= 0x94d049bb133111ebu;
  key ^= key >> 31;
  return key;
}

std::uint64_t id_sample::choose(std::uint64_t budget) {
  std::uint64_t kept = 0;
  limit_ = 0;
  while (limit_ < buckets && kept + counts_[limit_].load() <= budget) kept += counts_[limit_++];
  return kept;
}

}  // namespace zykinfo
