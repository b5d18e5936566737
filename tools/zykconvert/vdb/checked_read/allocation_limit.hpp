// zykconvert: a bound on the memory that reading a VDB file may take.
//
// OpenVDB believes the lengths and counts in the parts of a file the checked read leaves to
// it (the file's and grids' metadata, the transform, an attribute set's descriptor, whose
// Descriptor::read takes each name's and table's size as given): one changed byte in a
// name's length makes it allocate gigabytes before it finds the file short. An
// allocation_limit belongs to one read (see read_context.hpp): the allocation hook
// (bounded_operator_new.cpp, linked only into the programs that want the bound) refuses,
// with std::bad_alloc, an allocation by a thread working for that read which would take the
// read's bytes in use past the limit. The limit follows from the file's size: what a file of
// that size can hold once expanded.
#ifndef ZYKCONVERT_VDB_ALLOCATION_LIMIT_HPP
#define ZYKCONVERT_VDB_ALLOCATION_LIMIT_HPP

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zykconvert {
namespace vdb {

/// The memory a VDB file of `file_bytes` may take when read: a fixed allowance for the tree
/// and OpenVDB's own tables, and as much as a compressed file could inflate to (zlib's ratio
/// is at most about 1032 to 1; blosc's is lower).
std::uint64_t memory_for_file(std::uint64_t file_bytes);

/// At most `bytes` in use by one read's allocations. Safe to use from the read's threads at
/// once (relaxed counters: a bound against damaged files, not an exact account).
class allocation_limit {
 public:
  explicit allocation_limit(std::uint64_t bytes);
  allocation_limit(const allocation_limit&) = delete;
  allocation_limit& operator=(const allocation_limit&) = delete;

  /// Whether `size` more bytes fit; when not, the limit is reached from then on.
  bool admits(std::size_t size);
  void taken(std::size_t bytes) {
    in_use.fetch_add(std::int64_t(bytes), std::memory_order_relaxed);
  }
  /// Bytes freed by a thread working for the read (some may have been taken before it: the
  /// count then errs towards allowing more).
  void given_back(std::size_t bytes) {
    in_use.fetch_sub(std::int64_t(bytes), std::memory_order_relaxed);
  }

  /// Whether an allocation was refused.
  bool reached() const { return refused.load(std::memory_order_relaxed); }

 private:
  const std::int64_t allowed;
  std::atomic<std::int64_t> in_use{0};
  std::atomic<bool> refused{false};
};

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_ALLOCATION_LIMIT_HPP
