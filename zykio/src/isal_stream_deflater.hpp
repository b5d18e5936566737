// isal_stream_deflater: the body as one zlib stream from ISA-L's deflate on the caller's
// thread (zlib header, deflate blocks, Adler-32 of the input), for fast compression with
// one thread.
//
// Records are gathered into a buffer first: ISA-L goes fastest on large inputs.
#ifndef ZYKIO_SRC_ISAL_STREAM_DEFLATER_HPP
#define ZYKIO_SRC_ISAL_STREAM_DEFLATER_HPP

#include <isa-l/igzip_lib.h>

#include <cstddef>
#include <exception>
#include <memory>
#include <string>

#include "body_compressor.hpp"

namespace zykio {
namespace detail {

class isal_stream_deflater : public body_compressor {
 public:
  /// level: ISA-L's, 1 to 3. Messages name file_name.
  isal_stream_deflater(int level, const std::string& file_name, sink output);

  void write(const void* data, std::size_t size) override;
  void finish() override;
  void end() override;
  void abandon() noexcept override;

 private:
  void compress_input(bool last);
  void compress(const unsigned char* data, std::size_t size, bool last);

  const std::string file_name;
  const sink output;
  std::unique_ptr<unsigned char[]> level_buffer;
  std::unique_ptr<unsigned char[]> input;
  std::size_t input_size = 0;
  std::unique_ptr<unsigned char[]> out;
  isal_zstream stream;
  bool finished = false;
  std::exception_ptr broken;  ///< the error that ended the stream
};

}  // namespace detail
}  // namespace zykio

#endif  // ZYKIO_SRC_ISAL_STREAM_DEFLATER_HPP
