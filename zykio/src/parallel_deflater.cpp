/*
 * Cuts the input into blocks that worker threads compress while the caller's thread fills the next
 * one. Blocks live in a ring of reused slots and are tracked by running counts: submitted, taken
 * by workers, and written to the sink. Workers may finish in any order, but only the caller's
 * thread emits, strictly in input order, folding each block's checksum into the whole. The mutex
 * guards the handover between threads; a block's contents are worked on outside it.
 */
#include "parallel_deflater.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "guarded_step.hpp"

namespace zykio {
namespace detail {

namespace {

// Keeps a block's size within the 32-bit counts of the compression libraries.
constexpr std::size_t largest_block = std::size_t{1} << 30;

}  // namespace

parallel_deflater::parallel_deflater(unsigned workers, std::size_t block_size,
                                     const std::string& file_name, sink output,
                                     const deflate_method& method)
    : block_size(block_size),
      file_name(file_name),
      output(std::move(output)),
      method(method),
      checksum(adler32(0, Z_NULL, 0)) {
  if (workers == 0 || block_size == 0 || block_size > largest_block)
    throw std::invalid_argument("parallel_deflater for \"" + file_name +
                                "\": needs at least one worker and a block of 1 byte to 1 GiB");
  for (unsigned i = 0; i < workers; ++i)
    deflaters.push_back(make_block_compressor(method, file_name));
  // Two slots per worker let finished blocks wait behind a slower one. With 4 workers there are 8:
  // one being filled and up to 7 submitted.
  blocks.resize(2 * std::size_t{workers});
  blocks[0] = std::make_unique<deflate_block>(block_size);
  current = blocks[0].get();
  try {
    for (auto& deflater : deflaters)
      threads.emplace_back([this, d = deflater.get()] { run_worker(*d); });
  } catch (const std::system_error& error) {
    // The destructor does not run when a constructor throws, and destroying a joinable std::thread
    // terminates the program, so threads already started are joined here.
    abandon();
    throw std::runtime_error("Unable to start the compression threads for output stream \"" +
                             file_name + "\": " + error.what() + ".");
  } catch (...) {
    abandon();
    throw;
  }
}

parallel_deflater::~parallel_deflater() {
  abandon();
}

void parallel_deflater::run_worker(block_compressor& deflater) {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    work_ready.wait(lock, [this] { return stopping || taken < submitted; });
    // Tested before taking work, so blocks still queued are dropped on a stop.
    if (stopping) return;
    // Counting under the mutex gives each block to exactly one worker.
    deflate_block& block = slot(taken++);
    lock.unlock();
    std::exception_ptr failure;
    try {
      deflater.compress(block);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    block.failure = failure;
    block.done = true;
    // Lets write notice a failure without taking the mutex on every call.
    if (failure) worker_failed.store(true, std::memory_order_release);
    block_done.notify_one();
  }
}

void parallel_deflater::write(const void* data, std::size_t size) {
  if (worker_failed.load(std::memory_order_acquire) || broken || !current)
    guarded_step(broken, [this] { raise_worker_failure(); });
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    // The dictionary does not count toward the block's size. Room is never 0 here, because a full
    // block is replaced at once.
    const std::size_t room = block_size - current->data_size();
    const std::size_t part = std::min(room, size);
    std::memcpy(current->input.get() + current->input_size, bytes, part);
    current->input_size += part;
    bytes += part;
    size -= part;
    if (part == room)
      guarded_step(broken, [this] {
        submit_current();
        start_next_block();
      });
  }
}

void parallel_deflater::finish() {
  guarded_step(broken, [this] {
    if (!current) throw std::logic_error("The body of \"" + file_name + "\" is already finished");
    // Set before submitting, as the worker may start on the block immediately. The block may be
    // empty; it still ends the deflate data.
    current->last = true;
    submit_current();
    current = nullptr;
    // Zero waits for every block, so the checksum is complete before the trailer is built.
    write_ready_blocks(0);
    unsigned char trailer[4];
    // zlib stores the Adler-32 highest byte first: 0x01020304 becomes 01 02 03 04.
    for (int i = 0; i < 4; ++i) trailer[i] = static_cast<unsigned char>(checksum >> (24 - 8 * i));
    emit(trailer, sizeof trailer);
  });
}

void parallel_deflater::submit_current() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    current->done = false;
    current->failure = nullptr;
    // Makes the block available to workers, so its flags are reset first, under the same lock.
    ++submitted;
  }
  work_ready.notify_one();
}

// Takes the next slot once it is free and primes it with the last 32 KiB of input.
void parallel_deflater::start_next_block() {
  const deflate_block& previous = *current;
  // Frees the slot about to be reused. With 4 slots and blocks 0 to 3 submitted, block 4 needs
  // slot 0, so block 0 has to be written first.
  write_ready_blocks(blocks.size() - 1);
  std::unique_ptr<deflate_block>& next = blocks[submitted % blocks.size()];
  if (!next) next = std::make_unique<deflate_block>(block_size);
  // The previous input includes its own dictionary, so small blocks still build up a full window:
  // blocks of 10000 bytes get dictionaries of 0, 10000, 20000, 30000 and then 32768. The previous
  // block may be compressing meanwhile, but its input is only read here.
  const std::size_t dictionary = std::min(deflate_window_size, previous.input_size);
  std::memcpy(next->input.get(), previous.input.get() + previous.input_size - dictionary,
              dictionary);
  next->dictionary_size = dictionary;
  next->input_size = dictionary;
  next->last = false;
  current = next.get();
}

// Hands the compressed blocks to the sink in order: every one that is ready, and, waiting
// for them, as many more as leaves at most keep_at_most blocks submitted and unwritten.
void parallel_deflater::write_ready_blocks(std::uint64_t keep_at_most) {
  while (written < submitted) {
    deflate_block& block = slot(written);
    {
      std::unique_lock<std::mutex> lock(mutex);
      if (submitted - written > keep_at_most)
        block_done.wait(lock, [&block] { return block.done; });
      else if (!block.done)
        return;
    }
    // Seeing done under the mutex makes the worker's results visible, so the block can be read
    // unlocked. On failure written stays put and nothing after the failed block is emitted.
    if (block.failure) std::rethrow_exception(block.failure);
    emit(block.output.data(), block.output_size);
    // Combining needs the length of the second part, without the dictionary, whose bytes were
    // already counted in earlier blocks.
    checksum = adler32_combine(checksum, block.checksum, static_cast<z_off_t>(block.data_size()));
    ++written;
  }
}

void parallel_deflater::emit(const unsigned char* bytes, std::size_t size) {
  // The header goes out with the first bytes, so a stream that fails before then sends nothing.
  if (!header_written) {
    output(method.zlib_header, sizeof method.zlib_header);
    header_written = true;
  }
  output(bytes, size);
}

// Raises the failure of the first failed block, in input order.
void parallel_deflater::raise_worker_failure() {
  if (!current) throw std::logic_error("The body of \"" + file_name + "\" is already finished");
  // Workers may still be setting done and failure on these blocks.
  std::lock_guard<std::mutex> lock(mutex);
  for (std::uint64_t i = written; i < submitted; ++i) {
    const deflate_block& block = slot(i);
    if (block.done && block.failure) std::rethrow_exception(block.failure);
  }
}

void parallel_deflater::end() {
  stop_workers();
  int first_failure = Z_OK;
  // Ends every compressor before reporting, so one failure does not leave the others open.
  for (auto& deflater : deflaters) {
    const int result = deflater->end();
    if (first_failure == Z_OK) first_failure = result;
  }
  if (first_failure != Z_OK)
    throw std::runtime_error("deflateEnd() error for \"" + file_name +
                             "\" was:" + zError(first_failure));
}

void parallel_deflater::abandon() noexcept {
  stop_workers();
  // Results are ignored because this path cannot throw. A repeated call finds no threads and
  // compressors that already ended.
  for (auto& deflater : deflaters) deflater->end();
}

void parallel_deflater::stop_workers() noexcept {
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Set under the mutex so that a worker about to wait cannot miss the wake-up. A worker in the
    // middle of a block finishes it before its join returns.
    stopping = true;
  }
  work_ready.notify_all();
  for (std::thread& thread : threads)
    if (thread.joinable()) thread.join();
  threads.clear();
}

}  // namespace detail
}  // namespace zykio
