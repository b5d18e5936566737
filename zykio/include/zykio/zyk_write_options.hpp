// zykio/zyk_write_options.hpp: how zyk_ofstream::open(path, options) compresses a body.
//
// With more than one thread the body is still one standard zlib stream, and the file's
// header, channel table and decoded body are byte for byte those open(path) writes; only
// the compressed bytes differ (and their size, by a few hundredths of a percent):
//
//   zykio::zyk_write_options options;
//   options.threads = 0;            // one compressing thread per hardware thread
//   stream.open("out.zyk", options);
#ifndef ZYKIO_ZYK_WRITE_OPTIONS_HPP
#define ZYKIO_ZYK_WRITE_OPTIONS_HPP

#include <cstddef>

namespace zykio {

struct zyk_write_options {
  /// Bytes of input per block when more than one thread compresses. Measured on export
  /// records (bench/block_size_probe.cpp, 4 to 15 threads, 10^6 and 10^7 particles): the
  /// fastest, its body within 0.01 % of the single stream's; smaller blocks spend more on
  /// priming each block, larger ones leave threads idle at the end and take more memory.
  static constexpr std::size_t default_block_size = 256 * 1024;
  /// The largest block_size accepted.
  static constexpr std::size_t max_block_size = std::size_t{1} << 30;

  /// Threads that compress the body. 1 compresses on the caller's thread as open(path)
  /// does; 0 means one per hardware thread (1 when that count is unknown); n > 1 starts n
  /// worker threads, which compress blocks of the body while the caller writes records.
  unsigned threads = 1;

  /// Bytes of records gathered into one block, from 1 to max_block_size. At most
  /// 2 * threads blocks exist at once, each holding about twice this many bytes, so the
  /// stream's memory stays flat whatever the particle count.
  std::size_t block_size = default_block_size;
};

}  // namespace zykio

#endif  // ZYKIO_ZYK_WRITE_OPTIONS_HPP
