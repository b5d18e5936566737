// zykconvert: reads batches of records on a thread of its own, so that reading the input
// and writing the output overlap.
//
//   batch_reader reader(source, records_per_batch);
//   while (const batch_reader::batch* b = reader.next()) { sink.write(b->records, b->count); }
//
// A few batches (no more than the source fills) circulate between the reading thread and
// the caller, in order; an error of the source is thrown by next() in the caller's thread.
// Destroying the reader stops the thread, whatever it was doing.
#ifndef ZYKCONVERT_BATCH_READER_HPP
#define ZYKCONVERT_BATCH_READER_HPP

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "record_stream.hpp"

namespace zykconvert {

class batch_reader {
 public:
  struct batch {
    std::vector<char> records;
    std::uint64_t count = 0;
  };

  /// Starts reading `source` (which must outlive the reader) in batches of up to `size`
  /// records.
  batch_reader(record_source& source, std::uint64_t size);
  ~batch_reader();
  batch_reader(const batch_reader&) = delete;
  batch_reader& operator=(const batch_reader&) = delete;

  /// The next batch, valid until the next call; nullptr once the source is exhausted. Throws
  /// what the source threw.
  const batch* next();

 private:
  void run();

  record_source& source;
  std::uint64_t size;
  std::vector<batch> batches;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<batch*> to_fill;   ///< for the reading thread to fill
  std::deque<batch*> to_write;  ///< for the caller, in order
  batch* held = nullptr;        ///< the batch the caller holds
  bool ended = false;           ///< the reading thread has finished (or failed)
  bool stopping = false;        ///< the caller wants the thread to finish
  std::exception_ptr error;
  std::thread thread;
};

}  // namespace zykconvert

#endif  // ZYKCONVERT_BATCH_READER_HPP
