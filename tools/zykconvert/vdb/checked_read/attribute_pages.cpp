#include "attribute_pages.hpp"

#include <limits>

#include "damaged_grid.hpp"
#include "message_text.hpp"

namespace zykconvert {
namespace vdb {

namespace {}  // namespace

page_slice attribute_pages::add(std::uint64_t bytes, checked_input& in, const std::string& array) {
  // As OpenVDB reads them: a new page once the last is full, even for an array of no bytes.
  if (pages.empty() || filled == pages.back().size) read_header(in);
  const page_slice slice{pages.size() - 1, filled, bytes};
  if (bytes > pages.back().size - filled) {
    throw damaged_grid(array + ": its " + text(bytes) + " bytes run past the end of its page (" +
                       text(pages.back().size - filled) + " bytes left of " +
                       text(pages.back().size) + ")");
  }
  filled += bytes;
  return slice;
}

void attribute_pages::finish() const {
  if (!pages.empty() && filled != pages.back().size) {
    throw damaged_grid(what + ": its last page holds " + text(pages.back().size) +
                       " bytes where its arrays take " + text(filled));
  }
}

void attribute_pages::read_header(checked_input& in) {
  page_header page;
  page.compressed = in.read_value<std::int32_t>();
  if (page.compressed == std::numeric_limits<std::int32_t>::min()) {
    throw damaged_grid(what + ": a page's header is damaged (size -2^31)");
  }
  if (page.compressed > 0) {
    const auto size = in.read_value<std::int32_t>();
    if (size <= 0) {
      throw damaged_grid(what + ": a page of " + text(std::uint64_t(page.compressed)) +
                         " compressed bytes expands to " + std::to_string(size));
    }
    page.size = std::uint64_t(size);
  } else {
    page.size = std::uint64_t(-std::int64_t(page.compressed));
  }
  // The page's bytes come later in the file: they cannot be more than all of it.
  if (page.stored() > in.remaining()) {
    throw damaged_grid(what + ": a page of " + text(page.stored()) +
                       " stored bytes, more than the rest of the file (" + text(in.remaining()) +
                       ")");
  }
  pages.push_back(page);
  filled = 0;
}

}  // namespace vdb
}  // namespace zykconvert
