// parallel_deflater: one zlib stream (15-bit window, zlib's or ISA-L's deflate at the
// method's level) compressed on a pool of worker threads.
//
// The input gathers in the current block; a full block goes to the workers, which
// compress it with a block_compressor, primed with the 32 KiB of input before it. The caller's
// thread hands the compressed blocks to the output in input order, between the zlib
// header and the Adler-32 of the whole input (combined from the blocks' own), so the
// output inflates as one stream to the input. At most 2 * workers blocks exist at once
// (one filling, the rest compressing or waiting to be written); write waits for the
// oldest when all are in use, so memory stays flat.
//
// The workers are invisible to the caller: whatever fails on a worker is raised on the
// caller's thread by the next write or finish. Every public operation is for one thread,
// the caller's; the object is not for use from two threads at once.
#ifndef ZYKIO_SRC_PARALLEL_DEFLATER_HPP
#define ZYKIO_SRC_PARALLEL_DEFLATER_HPP

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "block_deflater.hpp"
#include "body_compressor.hpp"
#include "deflate_method.hpp"

namespace zykio {
namespace detail {

class parallel_deflater : public body_compressor {
 public:
  /// Starts `workers` compressors of the method (at least 1) and their threads; blocks
  /// hold block_size bytes of input (at least 1, at most 2^30). Messages name file_name.
  ///
  /// Errors: the block compressor's initialisation failure (std::runtime_error "Unable to
  /// initialize a zlib deflate stream for output stream \"<file_name>\"."), or
  /// std::runtime_error "Unable to start the compression threads for output stream
  /// \"<file_name>\": <reason>." Either way nothing is left running.
  parallel_deflater(unsigned workers, std::size_t block_size, const std::string& file_name,
                    sink output, const deflate_method& method = deflate_method());

  /// Runs abandon().
  ~parallel_deflater() override;

  parallel_deflater(const parallel_deflater&) = delete;
  parallel_deflater& operator=(const parallel_deflater&) = delete;

  /// Appends size bytes to the stream's input. Hands every full block to the workers and
  /// the compressed blocks that are ready to the sink; waits when all blocks are in use.
  ///
  /// Errors: a block's failure on a worker (the block compressor's messages, or
  /// std::bad_alloc), or whatever the sink or an allocation throws. After an error the
  /// stream is broken: write and finish raise the same error again; abandon() ends it.
  void write(const void* data, std::size_t size) override;

  /// Compresses the last block (finishing the deflate data), waits for every block, hands
  /// them to the sink and then the Adler-32 trailer. Errors as for write.
  void finish() override;

  /// After finish: stops and joins the workers and ends their compressors. Throws
  /// std::runtime_error "deflateEnd() error for \"<file_name>\" was:<zlib's text>" for the
  /// first compressor that fails to end, once all have been ended.
  void end() override;

  /// Stops the workers at once (blocks not yet compressed are dropped), joins them and
  /// ends their compressors. Safe at any time and more than once.
  void abandon() noexcept override;

 private:
  deflate_block& slot(std::uint64_t index) { return *blocks[index % blocks.size()]; }

  void run_worker(block_compressor& deflater);
  void submit_current();
  void start_next_block();
  void write_ready_blocks(std::uint64_t keep_at_most);
  void emit(const unsigned char* bytes, std::size_t size);
  void raise_worker_failure();
  void stop_workers() noexcept;

  const std::size_t block_size;
  const std::string file_name;
  const sink output;
  const deflate_method method;

  std::vector<std::unique_ptr<block_compressor>> deflaters;  ///< one per worker
  std::vector<std::unique_ptr<deflate_block>> blocks;        ///< 2 * workers, made when first used
  std::vector<std::thread> threads;

  std::mutex mutex;
  std::condition_variable work_ready;  ///< a block was submitted, or the workers must stop
  std::condition_variable block_done;  ///< a worker finished a block
  std::uint64_t submitted = 0;         ///< blocks handed to the workers (guarded)
  std::uint64_t taken = 0;             ///< blocks a worker has started on (guarded)
  bool stopping = false;               ///< (guarded)
  std::atomic<bool> worker_failed{false};

  // The caller's own.
  deflate_block* current = nullptr;  ///< the block filling, slot(submitted)
  std::uint64_t written = 0;         ///< blocks handed to the sink
  uLong checksum;                    ///< Adler-32 of the input of the blocks written
  bool header_written = false;
  std::exception_ptr broken;  ///< the error that ended the stream
};

}  // namespace detail
}  // namespace zykio

#endif  // ZYKIO_SRC_PARALLEL_DEFLATER_HPP
