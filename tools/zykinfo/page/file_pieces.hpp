// zykinfo --html: the second read of one file's page, in pieces of piece_records records
// coded side by side on the machine's cores, each into its place in the file's block.
//
// The even sample's picks depend only on an item's index among the drawable records, and the
// first read noted the drawable records before each piece (frame_part::piece_drawable), so
// each piece starts its own sample where one sample over the file would stand there, and
// knows where its points go in the block. The pieces come from the records the first read
// kept, or are read from the file on this thread while other threads code the pieces read
// before. Each piece deflates what it coded, and the parts join into the one stream: the
// page's bytes differ from one deflate of the block, its data does not.
#ifndef ZYKINFO_FILE_PIECES_HPP
#define ZYKINFO_FILE_PIECES_HPP

#include <zykio/zyk_ifstream.hpp>

#include <cstdint>
#include <vector>

#include "frame_part.hpp"
#include "page_data.hpp"
#include "page_deflate.hpp"
#include "tools/zykinfo/record_progress.hpp"

namespace zykinfo {

/// Makes the block of the file of `frame` (open in `in` unless frame.kept), the page's whole
/// data: its drawable records that an even sample (even_sample.hpp) of `max_points` takes, in
/// file order, with colours when `page_has_color`, positions and values coded by
/// `quantiser`. Each piece deflates the runs of the block it made; appends to `parts` the
/// block deflated (page_deflate.hpp), the last part ending the stream, and returns its bytes.
/// Reads as many records as the first read found; throws std::runtime_error "<file>: the
/// file changed while it was read" when the file no longer holds them, or not as the first
/// read found them. A failure is that of the first piece in order.
std::uint64_t collect_file_pieces(zykio::zyk_ifstream& in, frame_part& frame,
                                  std::uint64_t max_points, const page_quantiser& quantiser,
                                  bool page_has_color, const progress_policy& policy,
                                  std::vector<deflated_part>& parts);

}  // namespace zykinfo

#endif  // ZYKINFO_FILE_PIECES_HPP
