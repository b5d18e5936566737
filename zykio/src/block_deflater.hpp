// block_deflater: compresses one block of a zlib body as raw deflate.
//
// A body cut into blocks is still one zlib stream when every block is compressed as raw
// deflate primed with the 32 KiB of input before it (so its matches may reach back into
// the previous block, as the single stream's would), and every block but the last ends
// with a sync flush, which closes it on a byte boundary. Written one after the other
// between the zlib header and the Adler-32 of the whole input, the blocks inflate as the
// single stream does.
#ifndef ZYKIO_SRC_BLOCK_DEFLATER_HPP
#define ZYKIO_SRC_BLOCK_DEFLATER_HPP

#include <zlib.h>

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace zykio {
namespace detail {

/// Bytes of earlier input a block's compressor is primed with: deflate's whole window.
constexpr std::size_t deflate_window_size = 32768;

/// One block of the body: its input, and what compressing it gave.
struct deflate_block {
  /// Room for a full dictionary and block_size bytes of the block's own.
  explicit deflate_block(std::size_t block_size);

  std::unique_ptr<unsigned char[]> input;  ///< the dictionary, then the block's own bytes
  std::size_t dictionary_size = 0;         ///< leading input bytes that only prime deflate
  std::size_t input_size = 0;              ///< bytes of input in use, the dictionary's included
  bool last = false;                       ///< ends the stream (finish) instead of flushing

  std::vector<unsigned char> output;  ///< compressed bytes; output_size of them are in use
  std::size_t output_size = 0;
  uLong checksum = 1;          ///< Adler-32 of the block's own bytes
  std::exception_ptr failure;  ///< set instead of the output when compressing failed
  bool done = false;           ///< compressed (or failed); guarded by the pool's mutex

  std::size_t data_size() const { return input_size - dictionary_size; }
};

/// Compresses blocks one after another, on one thread at a time.
class block_compressor {
 public:
  virtual ~block_compressor() = default;

  /// Compresses block's own bytes, primed with its dictionary, into block.output, ending
  /// with a sync flush (or, for the last block, finishing the deflate data), and sets its
  /// checksum. Throws std::runtime_error "deflate() call writing to \"<file_name>\"
  /// failed:\n\t<the library's text>" (for the last block "deflate() call finishing ...")
  /// when the compressor fails, and std::bad_alloc when the output cannot grow.
  virtual void compress(deflate_block& block) = 0;

  /// Ends the compressor once; returns zlib's deflateEnd result (Z_OK when already ended).
  virtual int end() = 0;
};

/// One raw zlib deflate compressor (15-bit window, memory level 8), reused block after
/// block. Messages name file_name and are those of the single stream.
class block_deflater : public block_compressor {
 public:
  /// Throws std::runtime_error "Unable to initialize a zlib deflate stream for output
  /// stream \"<file_name>\"." when zlib refuses.
  explicit block_deflater(const std::string& file_name, int level = Z_DEFAULT_COMPRESSION);
  /// Ends the compressor if end() has not.
  ~block_deflater() override;

  block_deflater(const block_deflater&) = delete;
  block_deflater& operator=(const block_deflater&) = delete;

  void compress(deflate_block& block) override;
  int end() override;

 private:
  [[noreturn]] void fail(const deflate_block& block, int result) const;

  std::string file_name;
  z_stream stream;
  bool ended = false;
};

}  // namespace detail
}  // namespace zykio

#endif  // ZYKIO_SRC_BLOCK_DEFLATER_HPP
