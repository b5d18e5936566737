/*
 * Runs a source's reads on a second thread and passes batches to the caller through two queues
 * under one mutex. A batch goes from to_fill to to_write, is held by the caller, and returns to
 * to_fill on the following next(), so its buffer is reused. The end, an error and a stop request
 * are set under the same mutex, and one condition variable wakes both sides.
 */
#include "batch_reader.hpp"

namespace zykconvert {

namespace {
// With three, one batch can be filling while another waits and the caller holds the third.
constexpr std::size_t batches_in_flight = 3;
}

batch_reader::batch_reader(record_source& source, std::uint64_t size)
    : source(source), size(size), batches(batches_in_flight) {
  for (batch& b : batches) {
    b.records.resize(size * source.channels().record_size());
    to_fill.push_back(&b);
  }
  thread = std::thread([this] { run(); });
}

batch_reader::~batch_reader() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  changed.notify_all();
  thread.join();
}

void batch_reader::run() {
  try {
    for (;;) {
      batch* b = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return stopping || !to_fill.empty(); });
        if (stopping) break;
        b = to_fill.front();
        to_fill.pop_front();
      }
      // Reads without the lock, so next() can hand out finished batches meanwhile; this batch is
      // in neither queue.
      b->count = source.read(b->records.data(), size);
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (b->count == 0) {
          to_fill.push_back(b);
          break;
        }
        to_write.push_back(b);
      }
      changed.notify_all();
    }
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex);
    error = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    ended = true;
  }
  changed.notify_all();
}

const batch_reader::batch* batch_reader::next() {
  std::unique_lock<std::mutex> lock(mutex);
  if (held != nullptr) {
    to_fill.push_back(held);
    held = nullptr;
    changed.notify_all();
  }
  changed.wait(lock, [this] { return !to_write.empty() || ended; });
  if (!to_write.empty()) {
    held = to_write.front();
    to_write.pop_front();
    return held;
  }
  // Reached only with to_write empty, so batches read before the failure are delivered first.
  if (error) std::rethrow_exception(error);
  return nullptr;
}

}  // namespace zykconvert
