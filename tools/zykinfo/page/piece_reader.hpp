// zykinfo --html: one file's records read in pieces of piece_records on this thread, each
// piece handed to other threads as soon as it is read, so that what is done with the records
// overlaps the inflating of the next.
#ifndef ZYKINFO_PIECE_READER_HPP
#define ZYKINFO_PIECE_READER_HPP

#include <zykio/zyk_ifstream.hpp>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "frame_part.hpp"
#include "tools/zykinfo/record_progress.hpp"

namespace zykinfo {

/// A piece of records read: the `index`th piece of the file, `count` records at `records`.
struct read_piece {
  std::uint64_t index = 0;
  std::uint64_t count = 0;
  const char* records = nullptr;
  std::vector<char> buffer;  ///< the records, unless they were read into the caller's memory
};

/// Pieces read and waiting for a thread, at most `most` at once, and the buffers of pieces
/// done, to read the next into.
class piece_queue {
 public:
  explicit piece_queue(std::size_t most) : most_(most) {}

  /// A buffer to read the next piece into; waits while `most` pieces are waiting.
  std::vector<char> buffer() {
    std::unique_lock<std::mutex> lock(m_);
    changed_.wait(lock, [&] { return ready_.size() < most_; });
    if (spare_.empty()) return {};
    std::vector<char> b = std::move(spare_.back());
    spare_.pop_back();
    return b;
  }
  void put(read_piece piece) {
    std::lock_guard<std::mutex> lock(m_);
    ready_.push_back(std::move(piece));
    changed_.notify_all();
  }
  /// No more pieces come.
  void end() {
    std::lock_guard<std::mutex> lock(m_);
    ended_ = true;
    changed_.notify_all();
  }
  /// The next piece; false once they have ended and none is left.
  bool take(read_piece& piece) {
    std::unique_lock<std::mutex> lock(m_);
    changed_.wait(lock, [&] { return !ready_.empty() || ended_; });
    if (ready_.empty()) return false;
    piece = std::move(ready_.front());
    ready_.pop_front();
    changed_.notify_all();
    return true;
  }
  void give_back(std::vector<char> buffer) {
    std::lock_guard<std::mutex> lock(m_);
    spare_.push_back(std::move(buffer));
  }

 private:
  const std::size_t most_;
  std::mutex m_;
  std::condition_variable changed_;
  std::deque<read_piece> ready_;
  std::vector<std::vector<char>> spare_;
  bool ended_ = false;
};

/// The threads beside this one that work on the pieces: one a core, at least one.
inline unsigned piece_workers() {
  return std::max(2u, std::thread::hardware_concurrency()) - 1;
}

/// Reads at most `limit` records of `in` (to the end of the file, the last piece short, the
/// end checked by a read that gives none) in pieces, piece p into place(p) when that gives memory
/// for its records, else into a buffer of its own; calls work(piece) on piece_workers() other
/// threads for each piece read (work must not throw). Sets `read` to the records read; returns the
/// read's failure, after which no piece is read, once every piece read is done.
template <class Place, class Work>
std::exception_ptr read_pieces(zykio::zyk_ifstream& in, std::uint64_t limit,
                               const progress_policy& policy, const char* step, Place place,
                               Work work, std::uint64_t& read) {
  const unsigned threads = piece_workers();
  piece_queue queue(2 * threads);
  const auto worker = [&] {
    read_piece piece;
    while (queue.take(piece)) {
      work(piece);
      if (!piece.buffer.empty()) queue.give_back(std::move(piece.buffer));
    }
  };
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) workers.emplace_back(worker);
  std::exception_ptr failure;
  read = 0;
  try {
    record_progress progress(policy, in, step, limit);
    const std::uint64_t size = in.record_size();
    for (std::uint64_t p = 0; read < limit; ++p) {
      read_piece piece;
      piece.index = p;
      const std::uint64_t want = std::min(piece_records, limit - read);
      char* into = place(p);
      if (into == nullptr) {
        piece.buffer = queue.buffer();
        piece.buffer.resize(want * size);
        into = piece.buffer.data();
      }
      piece.records = into;
      piece.count = in.read_records(into, want);
      read += piece.count;
      // Only the read that gives none checks the end of the body, as for_each_record's does.
      if (piece.count == 0) break;
      queue.put(std::move(piece));
      progress.update();
    }
    progress.clear();
  } catch (...) {
    failure = std::current_exception();
  }
  queue.end();
  for (std::thread& t : workers) t.join();
  return failure;
}

}  // namespace zykinfo

#endif  // ZYKINFO_PIECE_READER_HPP
