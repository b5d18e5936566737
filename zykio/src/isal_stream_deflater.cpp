#include "isal_stream_deflater.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "guarded_step.hpp"
#include "isal_block_deflater.hpp"

namespace zykio {
namespace detail {

namespace {

constexpr std::size_t input_capacity = 256 * 1024;
constexpr std::size_t output_capacity = 512 * 1024;
constexpr std::uint32_t level_buffer_size = ISAL_DEF_LVL3_DEFAULT;  // enough for any level

}  // namespace

isal_stream_deflater::isal_stream_deflater(int level, const std::string& file_name, sink output)
    : file_name(file_name),
      output(std::move(output)),
      level_buffer(new unsigned char[level_buffer_size]),
      input(new unsigned char[input_capacity]),
      out(new unsigned char[output_capacity]) {
  // The init resets the stream's fields, so it has to come before the settings below.
  isal_deflate_init(&stream);
  stream.level = static_cast<std::uint32_t>(level);
  // The stream only borrows this memory; level_buffer has to outlive the last isal_deflate call.
  stream.level_buf = level_buffer.get();
  stream.level_buf_size = level_buffer_size;
  // ISA-L writes the zlib header and the Adler-32 trailer of the input itself.
  stream.gzip_flag = IGZIP_ZLIB;
}

void isal_stream_deflater::write(const void* data, std::size_t size) {
  guarded_step(broken, [&] {
    if (finished) throw std::logic_error("The body of \"" + file_name + "\" is already finished");
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Whole pieces straight from the caller's bytes, with no copy: deflate is handed the
    // same pieces either way, so the stream is the same.
    while (input_size == 0 && size >= input_capacity) {
      compress(bytes, input_capacity, false);
      bytes += input_capacity;
      size -= input_capacity;
    }
    while (size > 0) {
      const std::size_t part = std::min(input_capacity - input_size, size);
      std::memcpy(input.get() + input_size, bytes, part);
      input_size += part;
      bytes += part;
      size -= part;
      if (input_size == input_capacity) compress_input(false);
    }
  });
}

void isal_stream_deflater::finish() {
  guarded_step(broken, [&] {
    if (finished) throw std::logic_error("The body of \"" + file_name + "\" is already finished");
    // Runs even with no gathered input, since the header and trailer still have to be written.
    compress_input(true);
    finished = true;
  });
}

void isal_stream_deflater::compress_input(bool last) {
  compress(input.get(), input_size, last);
  input_size = 0;
}

// Feeds `size` bytes to deflate, handing every full output buffer to the sink; the last
// call ends the stream and writes its trailer.
void isal_stream_deflater::compress(const unsigned char* data, std::size_t size, bool last) {
  // ISA-L's input pointer is not const; it only reads through it.
  stream.next_in = const_cast<unsigned char*>(data);
  stream.avail_in = static_cast<std::uint32_t>(size);
  stream.end_of_stream = last ? 1 : 0;
  for (;;) {
    stream.next_out = out.get();
    stream.avail_out = static_cast<std::uint32_t>(output_capacity);
    const int result = isal_deflate(&stream);
    if (result != COMP_OK) {
      throw std::runtime_error(
          std::string(last ? "deflate() call finishing \"" : "deflate() call writing to \"") +
          file_name + "\" failed:\n\t" + isal_error_text(result));
    }
    const std::size_t produced = output_capacity - stream.avail_out;
    if (produced > 0) output(out.get(), produced);
    const bool done = last ? stream.internal_state.state == ZSTATE_END
                           : stream.avail_in == 0 && stream.avail_out != 0;
    if (done) break;
  }
}

void isal_stream_deflater::end() {
  // ISA-L has no closing call that could fail, so freeing the buffers is enough.
  abandon();
}

void isal_stream_deflater::abandon() noexcept {
  level_buffer.reset();
  input.reset();
  out.reset();
  input_size = 0;
}

}  // namespace detail
}  // namespace zykio
