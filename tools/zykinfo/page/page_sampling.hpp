// zykinfo --html: the second read of a page's files, which puts their sampled records into
// the page's data: from the records the first read kept (frame_part::kept), else from the
// file, opened again for each frame of a sequence. It reads as many
// records as the first read found, so that a file still being written (--unclosed) gives the same
// ones, and throws std::runtime_error
// "<file>: the file changed while it was read" when the file no longer holds them.
#ifndef ZYKINFO_PAGE_SAMPLING_HPP
#define ZYKINFO_PAGE_SAMPLING_HPP

#include <zykio/zyk_ifstream.hpp>

#include <vector>

#include "frame_part.hpp"
#include "id_sample.hpp"
#include "page_data.hpp"
#include "page_deflate.hpp"
#include "tools/zykinfo/record_progress.hpp"

namespace zykinfo {

// Each appends the block of a frame to the page's data (see page_data.hpp), with colours
// when `page_has_color`, positions and values coded by `quantiser`. One file's block is made
// by collect_file_pieces (file_pieces.hpp).

/// Every frame of a sequence: the drawable records whose sample key `ids` keeps, in file
/// order, from the records the frame kept or else from its file (opened with `options`), the
/// frames side by side on the machine's cores, each frame's block deflated as soon as it is
/// made. Appends to `parts` the page's data from its start, deflated (page_deflate.hpp), and
/// returns the bytes of data they hold. A failure is that of the first frame in order.
std::uint64_t collect_id_samples(std::vector<frame_part>& frames, const id_sample& ids,
                                 const page_quantiser& quantiser, bool page_has_color,
                                 zykio::zyk_read_options options, const progress_policy& policy,
                                 std::vector<deflated_part>& parts);

}  // namespace zykinfo

#endif  // ZYKINFO_PAGE_SAMPLING_HPP
