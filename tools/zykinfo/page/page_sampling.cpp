#include "page_sampling.hpp"

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <utility>

#include "for_each_record.hpp"
#include "gather_points.hpp"
#include "page_data.hpp"
#include "record_plan.hpp"
#include "side_by_side.hpp"
#include "tools/zykinfo/shared_line.hpp"

namespace zykinfo {

std::uint64_t collect_id_samples(std::vector<frame_part>& frames, const id_sample& ids,
                                 const page_quantiser& quantiser, bool page_has_color,
                                 zykio::zyk_read_options options, const progress_policy& policy,
                                 std::vector<deflated_part>& parts) {
  shared_line line;
  progress_policy progress = policy;
  progress.shared = &line;
  // Each frame's block on its own, its offsets from the block's start (a multiple of 4, as
  // each part is), deflated there; then the offsets moved and the parts taken in frame order,
  // and the error of the first frame that failed, as reading them in turn would meet it.
  std::vector<std::uint64_t> sizes(frames.size());
  std::vector<std::vector<deflated_part>> deflated(frames.size());
  std::vector<std::exception_ptr> errors(frames.size());
  side_by_side(frames.size(), [&](std::size_t f) {
    frame_part& frame = frames[f];
    try {
      zykio::zyk_ifstream in;
      if (!frame.kept) {
        in.open(frame.file, options);
        if (in.record_size() != frame.plan.record_size) {
          throw std::runtime_error(frame.file + ": the file changed while it was read");
        }
      }
      const frame_points points = gather_points(
          frame, frame.count, frame.drawable, quantiser, page_has_color,
          [&](const char* record, std::uint64_t index) {
            return ids.keeps(sample_key(frame.plan, record, index));
          },
          [&](const auto& each) {
            if (frame.kept) {
              for_each_kept_record(frame.records, frame.plan.record_size, each);
            } else {
              for_each_record(in, frame.count, progress, "sampling", each);
            }
          });
      frame.records = {};
      std::vector<unsigned char> block;
      append_block(block, frame, points, page_has_color);
      sizes[f] = block.size();
      deflate_parts(block.data(), block.size(), f + 1 == frames.size(), deflated[f]);
    } catch (...) {
      errors[f] = std::current_exception();
    }
  });
  for (const std::exception_ptr& e : errors) {
    if (e) std::rethrow_exception(e);
  }
  std::uint64_t size = 0;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    move_block(frames[f], size);
    size += sizes[f];
    for (deflated_part& part : deflated[f]) parts.push_back(std::move(part));
  }
  return size;
}

}  // namespace zykinfo
