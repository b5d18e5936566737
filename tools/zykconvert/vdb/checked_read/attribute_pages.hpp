// zykconvert: the pages of one attribute of a VDB points grid. OpenVDB writes an attribute's
// arrays of all leaves one after another into pages of about 1 MiB, each compressed alone (or
// kept raw) and stored as a header (its compressed size, its size) in one pass over the leaves
// and its bytes in a later one. Each array is a slice of one page: the next page starts when
// the arrays so far fill the current one exactly. The slices are worked out here from the
// headers and checked to tile the pages, so that no array reaches past its page or into a
// page that is never read.
#ifndef ZYKCONVERT_VDB_ATTRIBUTE_PAGES_HPP
#define ZYKCONVERT_VDB_ATTRIBUTE_PAGES_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "checked_input.hpp"

namespace zykconvert {
namespace vdb {

/// Where an array's values are: `bytes` bytes at `offset` in page `page`.
struct page_slice {
  std::size_t page = 0;
  std::uint64_t offset = 0;
  std::uint64_t bytes = 0;
};

/// One page as its header gives it.
struct page_header {
  std::int32_t compressed = 0;  ///< blosc bytes when > 0; otherwise raw, size -compressed
  std::uint64_t size = 0;       ///< once expanded
  std::uint64_t stored() const { return compressed > 0 ? std::uint64_t(compressed) : size; }
};

class attribute_pages {
 public:
  /// `what` names the attribute in messages.
  explicit attribute_pages(std::string what) : what(std::move(what)) {}

  /// The slice of the next array, of `bytes` bytes, reading the next page's header from
  /// `in` when the pages so far are full. Throws damaged_grid when the slice runs past the
  /// end of its page (naming `array`), or a header is damaged.
  page_slice add(std::uint64_t bytes, checked_input& in, const std::string& array);

  /// Throws damaged_grid unless the arrays fill the last page exactly.
  void finish() const;

  const std::vector<page_header>& headers() const { return pages; }

 private:
  void read_header(checked_input& in);

  std::string what;
  std::vector<page_header> pages;
  std::uint64_t filled = 0;  ///< bytes of the last page taken by arrays
};

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_ATTRIBUTE_PAGES_HPP
