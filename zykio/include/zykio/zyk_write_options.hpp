// zykio/zyk_write_options.hpp: how zyk_ofstream::open(path, options) compresses a body.
//
// With more than one thread the body is still one standard zlib stream, and the file's
// header, channel table and decoded body are byte for byte those open(path) writes; only
// the compressed bytes differ (and their size, by a few hundredths of a percent):
//
//   zykio::zyk_write_options options;
//   options.threads = 0;                                  // one per hardware thread
//   options.compression = zykio::zyk_compression::fast;   // see fast_compression_name()
//   stream.open("out.zyk", options);
#ifndef ZYKIO_ZYK_WRITE_OPTIONS_HPP
#define ZYKIO_ZYK_WRITE_OPTIONS_HPP

#include <cstddef>

namespace zykio {

/// How hard the body's deflate works. Either way the body is one standard zlib stream that
/// every zlib inflater reads.
enum class zyk_compression {
  /// zlib at its default level: the smallest files; what open(path) and the plug-in write.
  standard,
  /// Several times as fast for about 1 % more bytes on particle records: ISA-L's deflate at
  /// level 2 where zykio was built with it, else zlib at level 1 (fast_compression_name()).
  fast,
};

struct zyk_write_options {
  /// Bytes of input per block when more than one thread compresses. Measured on export
  /// records (bench/block_size_probe.cpp, 4 to 15 threads, 10^6 and 10^7 particles): the
  /// fastest, its body within 0.01 % of the single stream's; smaller blocks spend more on
  /// priming each block, larger ones leave threads idle at the end and take more memory.
  static constexpr std::size_t default_block_size = 256 * 1024;
  /// The largest block_size accepted.
  static constexpr std::size_t max_block_size = std::size_t{1} << 30;
  /// The most compressing threads a stream starts, whatever the machine.
  static constexpr unsigned absolute_max_threads = 1024;

  /// Threads that compress the body. 1 compresses on the caller's thread as open(path)
  /// does; 0 means one per hardware thread (1 when that count is unknown); n > 1 starts n
  /// worker threads, which compress blocks of the body while the caller writes records.
  /// More than max_write_threads() (4 per hardware thread, at most absolute_max_threads)
  /// is lowered to it: further threads would only wait, each holding its stack and blocks.
  unsigned threads = 1;

  /// Bytes of records gathered into one block, from 1 to max_block_size. At most
  /// 2 * threads blocks exist at once, each holding about twice this many bytes, so the
  /// stream's memory stays flat whatever the particle count.
  std::size_t block_size = default_block_size;

  /// The deflate the body goes through, on one thread or many.
  zyk_compression compression = zyk_compression::standard;
};

/// The most threads open(path, options) starts: 4 per hardware thread (4 when that count
/// is unknown), at most zyk_write_options::absolute_max_threads.
unsigned max_write_threads();

/// The threads open(path, options) compresses with for options.threads = requested: 0
/// becomes the hardware thread count (1 when unknown), and the result is at most
/// max_write_threads().
unsigned write_threads(unsigned requested);

/// What zyk_compression::fast is in this build: "ISA-L level 2" or "zlib level 1".
const char* fast_compression_name();

/// Whether this build compresses zyk_compression::fast with ISA-L.
bool fast_compression_uses_isal();

}  // namespace zykio

#endif  // ZYKIO_ZYK_WRITE_OPTIONS_HPP
