#include "file_pieces.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "even_sample.hpp"
#include "for_each_record.hpp"
#include "gather_points.hpp"
#include "page_deflate.hpp"
#include "piece_reader.hpp"
#include "side_by_side.hpp"

namespace zykinfo {
namespace {

// Each piece's runs of the block, deflated, with their offsets in the block.
using piece_runs = std::vector<std::pair<std::uint64_t, std::vector<deflated_part>>>;

// What the pieces share: the file's part, its coding, its block.
struct piece_work {
  const frame_part& frame;
  std::uint64_t max_points;
  const page_quantiser& quantiser;
  bool page_has_color;
  unsigned char* block;
  std::vector<piece_runs>& deflated;  ///< by piece

  std::uint64_t pieces() const { return (frame.count + piece_records - 1) / piece_records; }
  std::uint64_t records_of(std::uint64_t p) const {
    return std::min(piece_records, frame.count - p * piece_records);
  }

  // Codes piece `p`, its `count` records at `records`, into the block, and deflates what it
  // wrote.
  void code(std::uint64_t p, const char* records, std::uint64_t count) const {
    const std::vector<std::uint64_t>& before = frame.piece_drawable;
    if (before.size() != pieces()) {
      throw std::runtime_error(frame.file + ": the file changed while it was read");
    }
    const std::uint64_t end = p + 1 < before.size() ? before[p + 1] : frame.drawable;
    even_sample sample = even_sample::after(frame.drawable, max_points, before[p]);
    const std::uint64_t first = sample.taken();
    const std::uint64_t size = frame.plan.record_size;
    if (count != records_of(p)) {
      throw std::runtime_error(frame.file + ": the file changed while it was read");
    }
    const frame_points points = gather_points(
        frame, count, end - before[p], quantiser, page_has_color,
        [&](const char*, std::uint64_t) { return sample.take(); },
        [&](const auto& each) {
          for (std::uint64_t r = 0; r < count; ++r) each(records + r * size);
        });
    store(p, points, first);
  }

  // Codes piece `p` from the records of the sample that the first read kept of it: all of
  // them drawable, all taken.
  void code_sampled(std::uint64_t p) const {
    const std::uint64_t size = frame.plan.record_size;
    const std::vector<char>& records = frame.sampled[p];
    const std::uint64_t count = records.size() / size;
    const std::uint64_t first =
        even_sample::after(frame.drawable, max_points, p * piece_records).taken();
    const std::uint64_t next =
        even_sample::after(frame.drawable, max_points, p * piece_records + records_of(p)).taken();
    if (next - first != count) {
      throw std::runtime_error(frame.file + ": the file changed while it was read");
    }
    const frame_points points = gather_points(
        frame, count, count, quantiser, page_has_color,
        [](const char*, std::uint64_t) { return true; },
        [&](const auto& each) {
          for (std::uint64_t r = 0; r < count; ++r) each(records.data() + r * size);
        });
    store(p, points, first);
  }

  // Stores piece `p`'s points from `first` on in the block and deflates what it wrote.
  void store(std::uint64_t p, const frame_points& points, std::uint64_t first) const {
    for (const block_range& run : store_piece(block, frame, points, first, page_has_color)) {
      if (run.size == 0) continue;  // a piece of no points: it may sit at another's offset
      deflated[p].emplace_back(run.offset, std::vector<deflated_part>{});
      deflate_parts(block + run.offset, run.size, false, deflated[p].back().second);
    }
  }
};

// The runs that the pieces deflated, in the block's order, the bytes between them (the
// padding) deflated here, the stream ended after the block's last byte.
void join_in_block_order(const unsigned char* block, std::uint64_t size,
                         std::vector<piece_runs>& pieces, std::vector<deflated_part>& parts) {
  piece_runs runs;
  for (piece_runs& piece : pieces) {
    for (auto& run : piece) runs.push_back(std::move(run));
  }
  std::sort(runs.begin(), runs.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::uint64_t at = 0;
  for (auto& run : runs) {
    deflate_parts(block + at, run.first - at, false, parts);
    at = run.first;
    for (deflated_part& part : run.second) {
      at += part.size;
      parts.push_back(std::move(part));
    }
  }
  deflate_parts(block + at, size - at, true, parts);
}

}  // namespace

std::uint64_t collect_file_pieces(zykio::zyk_ifstream& in, frame_part& frame,
                                  std::uint64_t max_points, const page_quantiser& quantiser,
                                  bool page_has_color, const progress_policy& policy,
                                  std::vector<deflated_part>& parts) {
  const std::uint64_t points = std::min(max_points, frame.drawable);
  std::vector<unsigned char> data(lay_out_block(frame, points, page_has_color));
  const std::uint64_t pieces = (frame.count + piece_records - 1) / piece_records;
  std::vector<piece_runs> deflated(pieces);
  const piece_work work{frame, max_points, quantiser, page_has_color, data.data(), deflated};
  std::vector<std::exception_ptr> errors(pieces);
  std::exception_ptr read_failure;  // the pieces after it were not read
  if (frame.kept_sample) {
    if (frame.sampled.size() != pieces || frame.drawable != frame.count) {
      throw std::runtime_error(frame.file + ": the file changed while it was read");
    }
    side_by_side(pieces, [&](std::size_t p) {
      try {
        work.code_sampled(p);
      } catch (...) {
        errors[p] = std::current_exception();
      }
    });
    frame.sampled = {};
  } else if (frame.kept) {
    const std::uint64_t piece_bytes = piece_records * frame.plan.record_size;
    if (frame.records.size() != frame.count * frame.plan.record_size) {
      throw std::runtime_error(frame.file + ": the file changed while it was read");
    }
    side_by_side(pieces, [&](std::size_t p) {
      try {
        work.code(p, frame.records.data() + p * piece_bytes, work.records_of(p));
      } catch (...) {
        errors[p] = std::current_exception();
      }
    });
    frame.records = {};  // let go at once
  } else {
    std::uint64_t read = 0;
    read_failure = read_pieces(
        in, frame.count, policy, "sampling", [](std::uint64_t) { return nullptr; },
        [&](const read_piece& piece) {
          try {
            work.code(piece.index, piece.records, piece.count);
          } catch (...) {
            errors[piece.index] = std::current_exception();
          }
        },
        read);
    if (!read_failure && read != frame.count) {
      read_failure = std::make_exception_ptr(
          std::runtime_error(frame.file + ": the file changed while it was read"));
    }
  }
  for (const std::exception_ptr& e : errors) {
    if (e) std::rethrow_exception(e);
  }
  if (read_failure) std::rethrow_exception(read_failure);
  join_in_block_order(data.data(), data.size(), deflated, parts);
  return data.size();
}

}  // namespace zykinfo
