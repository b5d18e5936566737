// zykinfo --html: the page's metadata, the JSON object that html_page.hpp describes.
#ifndef ZYKINFO_PAGE_METADATA_HPP
#define ZYKINFO_PAGE_METADATA_HPP

#include <zykio/zyk_layout.hpp>

#include <cstdint>
#include <string>

#include "page_survey.hpp"

namespace zykinfo {

/// What the metadata tells beyond the survey.
struct page_facts {
  std::string name;       ///< the file, or the sequence's pattern
  bool sequence = false;  ///< whether the page shows the frames of a sequence
  bool color = false;     ///< whether the data holds colours
  std::uint32_t fps = 24;
  std::uint64_t points = 0;    ///< records embedded, over all frames
  std::uint64_t bytes = 0;     ///< of the data
  std::uint64_t deflated = 0;  ///< of the data deflated, as the page holds it
};

/// The metadata of a page whose first file has the table `layout`, after both reads; a
/// frame with its own table (frame_part::own_table) gives it too.
std::string page_metadata(const page_facts& facts, const zykio::zyk_layout& layout,
                          const page_survey& s);

}  // namespace zykinfo

#endif  // ZYKINFO_PAGE_METADATA_HPP
