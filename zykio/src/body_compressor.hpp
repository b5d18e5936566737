// body_compressor: a ZYK body's compressor other than the single zlib stream zyk_ofstream
// drives itself: the parallel writer, or ISA-L's stream on the caller's thread.
//
// The compressed bytes go to the owner's sink on the caller's thread, in order; together
// they are one standard zlib stream of everything written.
#ifndef ZYKIO_SRC_BODY_COMPRESSOR_HPP
#define ZYKIO_SRC_BODY_COMPRESSOR_HPP

#include <cstddef>
#include <functional>

namespace zykio {
namespace detail {

class body_compressor {
 public:
  /// Receives compressed bytes, in order, on the caller's thread; may throw.
  using sink = std::function<void(const unsigned char* bytes, std::size_t size)>;

  virtual ~body_compressor() = default;

  /// Appends size bytes to the stream's input. After an error the stream is broken: write
  /// and finish raise the same error again; abandon() ends it.
  virtual void write(const void* data, std::size_t size) = 0;

  /// Compresses what is left, ends the zlib stream and hands the rest to the sink.
  virtual void finish() = 0;

  /// After finish: releases the compressor. Throws std::runtime_error "deflateEnd() error
  /// for \"<file_name>\" was:<zlib's text>" when it fails to end.
  virtual void end() = 0;

  /// Stops at once and releases everything. Safe at any time and more than once.
  virtual void abandon() noexcept = 0;
};

}  // namespace detail
}  // namespace zykio

#endif  // ZYKIO_SRC_BODY_COMPRESSOR_HPP
