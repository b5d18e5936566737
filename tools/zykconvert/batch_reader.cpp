#include "batch_reader.hpp"

#include <algorithm>

namespace zykconvert {

namespace {

constexpr std::uint64_t batches_in_flight = 3;

// Records a batch holds: no more than the source's, so that a small file does not zero-fill
// (and fault in) a batch it never uses.
std::uint64_t batch_records(const record_source& source, std::uint64_t size) {
  return std::max<std::uint64_t>(1, std::min(size, source.total()));
}

// Batches that circulate: no more than the source fills, so one batch for a file that fits
// in one. The batches themselves are the same records either way.
std::uint64_t batch_count(const record_source& source, std::uint64_t size) {
  const std::uint64_t filled = source.total() / size + (source.total() % size != 0 ? 1 : 0);
  return std::max<std::uint64_t>(1, std::min(batches_in_flight, filled));
}

}  // namespace

batch_reader::batch_reader(record_source& source, std::uint64_t size)
    : source(source),
      size(batch_records(source, size)),
      batches(batch_count(source, batch_records(source, size))) {
  for (batch& b : batches) {
    b.records.resize(this->size * source.channels().record_size());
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
