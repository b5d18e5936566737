// zykinfo --html: the page's data deflated in the zlib format, which the browser's own
// DecompressionStream("deflate") inflates. The data is deflated in parts side by side (a
// sequence's frames, one file's pieces), each without the window of the one before, and the
// parts joined into one stream.
#ifndef ZYKINFO_PAGE_DEFLATE_HPP
#define ZYKINFO_PAGE_DEFLATE_HPP

#include <cstddef>
#include <vector>

namespace zykinfo {

/// A part of the page's data deflated on its own: raw deflate that ends on a byte boundary,
/// or, for the last part, ends the stream; empty when zlib failed.
struct deflated_part {
  std::vector<unsigned char> bytes;
  std::size_t size = 0;     ///< bytes of data it holds
  unsigned long adler = 1;  ///< the Adler-32 of those
};

/// Appends to `parts` the `size` bytes at `data` as parts of at most 1 MiB of data, the last
/// ending the stream when `last`; none for no bytes unless `last`.
void deflate_parts(const unsigned char* data, std::size_t size, bool last,
                   std::vector<deflated_part>& parts);

/// The parts in order, the last ending the stream, as one zlib stream. Throws
/// std::runtime_error when zlib failed on a part (out of memory).
std::vector<unsigned char> join_parts(const std::vector<deflated_part>& parts);

}  // namespace zykinfo

#endif  // ZYKINFO_PAGE_DEFLATE_HPP
