/*
 * Sets a bound on a read's memory from the file's size and tells whether one more allocation stays
 * within it.
 */
#include "allocation_limit.hpp"

#include <algorithm>

namespace zykconvert {
namespace vdb {

namespace {

constexpr std::uint64_t fixed_allowance = std::uint64_t{64} << 20;
constexpr std::uint64_t inflation = 1100;

}  // namespace

std::uint64_t memory_for_file(std::uint64_t file_bytes) {
  const std::uint64_t most = std::uint64_t{1} << 50;
  // Dividing before multiplying keeps the product from overflowing.
  if (file_bytes > (most - fixed_allowance) / inflation) return most;
  return fixed_allowance + file_bytes * inflation;
}

allocation_limit::allocation_limit(std::uint64_t bytes)
    : allowed(static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, std::uint64_t{1} << 62))) {}

bool allocation_limit::admits(std::size_t size) {
  // A size over the whole limit is refused first, so the signed sum never sees a huge one.
  if (std::uint64_t(size) > std::uint64_t(allowed) ||
      in_use.load(std::memory_order_relaxed) + std::int64_t(size) > allowed) {
    refused.store(true, std::memory_order_relaxed);
    return false;
  }
  return true;
}

}  // namespace vdb
}  // namespace zykconvert
