// zykinfo --html: the page's data deflated in the zlib format, which the browser's own
// DecompressionStream("deflate") inflates.
#ifndef ZYKINFO_PAGE_DEFLATE_HPP
#define ZYKINFO_PAGE_DEFLATE_HPP

#include <vector>

namespace zykinfo {

/// `data` as one zlib stream. Throws std::runtime_error when zlib fails (out of memory).
std::vector<unsigned char> deflate_page_data(const std::vector<unsigned char>& data);

}  // namespace zykinfo

#endif  // ZYKINFO_PAGE_DEFLATE_HPP
