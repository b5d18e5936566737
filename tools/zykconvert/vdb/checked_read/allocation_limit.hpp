// zykconvert: a bound on the memory that reading a VDB file may take.
//
// OpenVDB believes the lengths and counts in a file: one changed byte in a name's length or
// an array's size makes it allocate gigabytes before it finds the file short. While an
// allocation_limit lives, operator new (this program's, defined in allocation_limit.cpp)
// refuses, with std::bad_alloc, any allocation that would take the bytes allocated since
// (less those freed) past the limit. The limit follows from the file's size: what a file of
// that size can hold once expanded.
#ifndef ZYKCONVERT_VDB_ALLOCATION_LIMIT_HPP
#define ZYKCONVERT_VDB_ALLOCATION_LIMIT_HPP

#include <cstdint>

namespace zykconvert {
namespace vdb {

/// The memory a VDB file of `file_bytes` may take when read: a fixed allowance for the tree
/// and OpenVDB's own tables, and as much as a compressed file could inflate to (zlib's ratio
/// is at most about 1032 to 1; blosc's is lower).
std::uint64_t memory_for_file(std::uint64_t file_bytes);

/// While alive, allocations through operator new on any thread may take at most `bytes`
/// more than when it started. One at a time.
class allocation_limit {
 public:
  explicit allocation_limit(std::uint64_t bytes);
  ~allocation_limit();
  allocation_limit(const allocation_limit&) = delete;
  allocation_limit& operator=(const allocation_limit&) = delete;

  /// Whether an allocation was refused.
  bool reached() const;
};

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_ALLOCATION_LIMIT_HPP
