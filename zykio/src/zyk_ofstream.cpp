#include <zykio/zyk_ofstream.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "body_checksum.hpp"
#include "deflate_method.hpp"
#include "gather_size.hpp"
#include "little_endian.hpp"
#include "parallel_deflater.hpp"

namespace zykio {

namespace {

constexpr std::uint64_t default_buffer_size = 524288;
using detail::gather_size;
// Raw deflate: the writer adds the zlib header and the Adler-32 trailer itself.
constexpr int raw_window_bits = -15;
constexpr int memory_level = 8;

}  // namespace

zyk_file_failure::zyk_file_failure(const std::string& message)
    : std::ios_base::failure(message), message(message) {}

const char* zyk_file_failure::what() const noexcept {
  return message.c_str();
}

zyk_ofstream::zyk_ofstream()
    : out_buffer_size(0),
      in_buffer_used(0),
      body_checksum(detail::adler32_start),
      particle_count(0),
      count_position(0),
      wrote_file(false) {
  std::memset(&deflate_state, 0, sizeof deflate_state);
}

zyk_ofstream::~zyk_ofstream() {
  try {
    close();
  } catch (...) {
    // Nothing to do with it here; close() has released what it could.
  }
}

void zyk_ofstream::open(const std::string& path) {
  open(path, zyk_write_options());
}

void zyk_ofstream::open(const std::string& path, const zyk_write_options& options) {
  if (!failure.empty()) throw zyk_file_failure(given_up_message());
  if (options.block_size == 0 || options.block_size > zyk_write_options::max_block_size) {
    throw std::invalid_argument("Invalid block size " + std::to_string(options.block_size) +
                                " for output stream \"" + path + "\": from 1 to " +
                                std::to_string(zyk_write_options::max_block_size) + " bytes");
  }
  if (wrote_file && !file.is_open()) {
    throw std::logic_error("Stream for \"" + path +
                           "\" already wrote a file; its channels are gone");
  }

  // A second open would put the first file's stream in its failed state and lose
  // the rest of that file; it is refused and the first file is left as it was.
  if (file.is_open()) {
    throw std::ios_base::failure("Stream already writing \"" + file_name + "\"; cannot open \"" +
                                 path + "\"");
  }

  // The compressor starts before the file is made, so that a compressor or thread the
  // system refuses leaves no file behind.
  file_name = path;
  try {
    start_compressor(write_threads(options.threads), options.block_size,
                     detail::method_for(options.compression));
  } catch (...) {
    file_name.clear();
    throw;
  }
  file.open(path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (file.fail()) {
    release_compressor();
    file_name.clear();
    throw zyk_open_failure("Failed to open file \"" + path + "\" for writing");
  }

  wrote_file = true;
  end_binding(path);
  // Records written before open failed and belong to no file.
  particle_count = 0;
  file.exceptions(std::ios::badbit | std::ios::failbit);
  guarded([&] { write_header(); });
}

void zyk_ofstream::start_compressor(unsigned threads, std::size_t block_size,
                                    const detail::deflate_method& method) {
  // The compressed bytes reach the file on the caller's thread, in order.
  detail::body_compressor::sink to_file = [this](const unsigned char* bytes, std::size_t size) {
    on_file("write", [&] {
      file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    });
  };
  if (threads > 1) {
    compressor = std::make_unique<detail::parallel_deflater>(threads, block_size, file_name,
                                                             std::move(to_file), method);
  } else {
    compressor = detail::make_single_stream(method, file_name, std::move(to_file));
    if (!compressor) init_zlib(method);
  }
}

// Runs a step of writing the file; its failure gives the file up, and every later call
// raises it again.
template <class Step>
void zyk_ofstream::guarded(Step&& step) {
  try {
    step();
  } catch (const std::exception& error) {
    give_up(error.what());
    throw;
  } catch (...) {
    give_up("unknown error");
    throw;
  }
}

std::string zyk_ofstream::given_up_message() const {
  return "Stream for \"" + file_name + "\" stopped at an earlier error: " + failure;
}

// The file stream raises its failure with no file name and no cause; errno still holds
// the cause of the system call that failed.
template <class Operation>
void zyk_ofstream::on_file(const char* failed_to, Operation&& operation) {
  errno = 0;
  try {
    operation();
  } catch (const std::ios_base::failure&) {
    const int error = errno;
    throw zyk_file_failure(std::string("Failed to ") + failed_to + " \"" + file_name +
                           "\": " + (error != 0 ? std::strerror(error) : "unknown error"));
  }
}

void zyk_ofstream::write_header() {
  using namespace zyk_format;
  unsigned char header[header_length] = {};
  std::memcpy(header + magic_field, magic, magic_length);
  detail::store_le32(header + header_length_field, header_length);
  std::memcpy(header + signature_field, signature, signature_length);
  detail::store_le32(header + version_field, version);
  detail::store_le64(header + count_field, static_cast<std::uint64_t>(unclosed_count));

  count_position = static_cast<std::streamoff>(file.tellp()) + count_field;
  on_file("write", [&] { file.write(reinterpret_cast<const char*>(header), sizeof header); });

  const std::uint64_t channels = layout.num_channels();
  unsigned char prefix[prefix_length];
  detail::store_le32(prefix + reserved_field, reserved);
  detail::store_le32(prefix + channel_count_field, static_cast<std::uint32_t>(channels));
  detail::store_le32(prefix + entry_length_field, entry_length);
  on_file("write", [&] { file.write(reinterpret_cast<const char*>(prefix), sizeof prefix); });

  for (std::uint64_t i = 0; i < channels; ++i) {
    const std::string& name = layout.get_channel_name(i);
    const zyk_channel& channel = layout.get_channel(name);
    unsigned char entry[entry_length] = {};
    const std::string_view field = name_field_bytes(name);
    std::memcpy(entry + name_field, field.data(), field.size());
    detail::store_le32(entry + type_field, static_cast<std::uint32_t>(channel.type));
    detail::store_le32(entry + arity_field, static_cast<std::uint32_t>(channel.arity));
    detail::store_le32(entry + offset_field, static_cast<std::uint32_t>(channel.offset));
    on_file("write", [&] { file.write(reinterpret_cast<const char*>(entry), sizeof entry); });
  }
}

void zyk_ofstream::write_particle_count() {
  if (count_position <= 0) return;
  unsigned char count[8];
  detail::store_le64(count, static_cast<std::uint64_t>(particle_count));
  // Pending bytes go out first, so that a full disk shows as the write it is.
  on_file("write", [&] { file.flush(); });
  on_file("seek in", [&] { file.seekp(count_position, std::ios::beg); });
  on_file("write", [&] { file.write(reinterpret_cast<const char*>(count), sizeof count); });
}

void zyk_ofstream::close() {
  if (!failure.empty()) throw zyk_file_failure(given_up_message());
  if (compressor) finish_compressor();
  if (out_buffer) {
    guarded([&] { finish_body(); });
    end_deflate();
  }
  if (file.is_open()) {
    guarded([&] {
      write_particle_count();
      on_file("close", [&] { file.close(); });
    });
  }
  reset();
}

// After a failure: releases the compressor, closes the file as it is (its count stays
// -1, the mark of a file that was not finished) and keeps the first error. The file name
// and the layout stay, so that every later write and close raises that error.
void zyk_ofstream::give_up(const char* error) noexcept {
  try {
    if (failure.empty()) failure = error;
  } catch (...) {
    failure = "out of memory";  // fits the short-string buffer: no allocation
  }
  release_compressor();
  if (file.is_open()) file.rdbuf()->close();
}

void zyk_ofstream::release_compressor() noexcept {
  compressor.reset();
  if (out_buffer) {
    out_buffer.reset();
    in_buffer.reset();
    in_buffer_used = 0;
    deflateEnd(&deflate_state);
    std::memset(&deflate_state, 0, sizeof deflate_state);
  }
}

void zyk_ofstream::reset() {
  file_name.clear();
  layout.clear();
  out_buffer_size = 0;
  particle_count = 0;
  count_position = 0;
}

// -- the compressor: deflate between the record and the file ------------------------------

// The body is the zlib stream deflateInit would give, in three parts: the header of the
// method's level, raw deflate of the records, and their Adler-32, which the writer sums
// faster than zlib would.
void zyk_ofstream::init_zlib(const detail::deflate_method& method) {
  if (deflateInit2(&deflate_state, method.level, Z_DEFLATED, raw_window_bits, memory_level,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("Unable to initialize a zlib deflate stream for output stream \"" +
                             file_name + "\".");
  }
  if (out_buffer_size == 0) out_buffer_size = default_buffer_size;
  out_buffer.reset(new unsigned char[out_buffer_size]);
  in_buffer.reset(new unsigned char[gather_size]);
  in_buffer_used = 0;
  body_checksum = detail::adler32_start;
  std::memcpy(out_buffer.get(), method.zlib_header, sizeof method.zlib_header);
  deflate_state.next_out = out_buffer.get() + sizeof method.zlib_header;
  deflate_state.avail_out = static_cast<uInt>(out_buffer_size - sizeof method.zlib_header);
}

void zyk_ofstream::write_impl(const char* record) {
  if (!failure.empty()) throw zyk_file_failure(given_up_message());
  ++particle_count;
  write_bytes(record, layout.size());
}

void zyk_ofstream::write_records(const char* records, std::uint64_t count) {
  if (!failure.empty()) throw zyk_file_failure(given_up_message());
  if (!compressor && !out_buffer) {
    throw std::logic_error("Cannot write records: no file is open for writing");
  }
  if (count == 0) return;
  const std::uint64_t size = layout.size();
  if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) {
    throw std::length_error("Cannot write " + std::to_string(count) + " records of " +
                            std::to_string(size) + " bytes to \"" + file_name +
                            "\": more bytes than a write can take");
  }
  particle_count += static_cast<std::int64_t>(count);
  write_bytes(records, count * size);
}

// A failure leaves a hole in the body, so the file is given up at once. Without a
// compressor (Idle, or Header only) deflate refuses the bytes; there is no file to give up.
void zyk_ofstream::write_bytes(const char* bytes, std::uint64_t size) {
  if (compressor) {
    guarded([&] { compressor->write(bytes, static_cast<std::size_t>(size)); });
  } else if (out_buffer) {
    guarded([&] { gather_bytes(bytes, size); });
  } else {
    deflate_bytes(bytes, size);
  }
}

// Puts the bytes behind those waiting in the input buffer; a full buffer goes to deflate,
// and so do bytes that would fill it again on their own, as they are.
void zyk_ofstream::gather_bytes(const char* bytes, std::uint64_t size) {
  if (size == 0) return;  // no records: `bytes` may be null, which memcpy may not take
  const std::size_t room = gather_size - in_buffer_used;
  if (size < room) {
    std::memcpy(in_buffer.get() + in_buffer_used, bytes, static_cast<std::size_t>(size));
    in_buffer_used += static_cast<std::size_t>(size);
    return;
  }
  if (in_buffer_used > 0) {
    std::memcpy(in_buffer.get() + in_buffer_used, bytes, room);
    bytes += room;
    size -= room;
    in_buffer_used = 0;
    sum_and_deflate(in_buffer.get(), gather_size);
  }
  if (size >= gather_size) {
    sum_and_deflate(reinterpret_cast<const unsigned char*>(bytes), size);
  } else {
    std::memcpy(in_buffer.get(), bytes, static_cast<std::size_t>(size));
    in_buffer_used = static_cast<std::size_t>(size);
  }
}

void zyk_ofstream::sum_and_deflate(const unsigned char* bytes, std::uint64_t size) {
  body_checksum = detail::adler32_add(body_checksum, bytes, static_cast<std::size_t>(size));
  deflate_bytes(reinterpret_cast<const char*>(bytes), size);
}

// Feeds `size` bytes to deflate, in pieces zlib's 32-bit counter can take, emptying the
// output buffer into the file whenever it fills.
void zyk_ofstream::deflate_bytes(const char* bytes, std::uint64_t size) {
  constexpr std::uint64_t piece = std::uint64_t{1} << 30;
  do {
    const std::uint64_t now = std::min(size, piece);
    // zlib's input pointer is not const in older headers; it only reads through it.
    deflate_state.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
    deflate_state.avail_in = static_cast<uInt>(now);
    for (;;) {
      const int result = deflate(&deflate_state, Z_NO_FLUSH);
      if (result == Z_STREAM_ERROR) {
        throw std::runtime_error("deflate() call writing to \"" + file_name + "\" failed:\n\t" +
                                 zError(result));
      }
      if (deflate_state.avail_out != 0) break;
      flush();
    }
    bytes += now;
    size -= now;
  } while (size > 0);
}

void zyk_ofstream::flush() {
  const std::uint64_t waiting = out_buffer_size - deflate_state.avail_out;
  if (waiting == 0) return;
  on_file("write", [&] {
    file.write(reinterpret_cast<const char*>(out_buffer.get()),
               static_cast<std::streamsize>(waiting));
  });
  deflate_state.next_out = out_buffer.get();
  deflate_state.avail_out = static_cast<uInt>(out_buffer_size);
}

// Drives deflate to the end of its stream, the records still waiting its last input,
// emptying the buffer between calls. Z_OK and Z_BUF_ERROR only mean "more output to
// come"; anything else would never reach the end, so it is reported instead of looping.
void zyk_ofstream::finish_body() {
  body_checksum = detail::adler32_add(body_checksum, in_buffer.get(), in_buffer_used);
  deflate_state.next_in = in_buffer.get();
  deflate_state.avail_in = static_cast<uInt>(in_buffer_used);
  in_buffer_used = 0;
  int result = deflate(&deflate_state, Z_FINISH);
  while (result != Z_STREAM_END) {
    if (result != Z_OK && result != Z_BUF_ERROR) {
      throw std::runtime_error("deflate() call finishing \"" + file_name + "\" failed:\n\t" +
                               zError(result));
    }
    flush();
    result = deflate(&deflate_state, Z_FINISH);
  }
  constexpr uInt trailer_size = 4;
  if (deflate_state.avail_out < trailer_size) flush();
  detail::store_zlib_trailer(deflate_state.next_out, body_checksum);
  deflate_state.next_out += trailer_size;
  deflate_state.avail_out -= trailer_size;
  flush();
}

// Frees the buffer and the compressor. When deflateEnd reports an error the file
// stays open, its count unwritten, until the next close.
void zyk_ofstream::end_deflate() {
  out_buffer.reset();
  in_buffer.reset();
  const int result = deflateEnd(&deflate_state);
  if (result != Z_OK) {
    throw std::runtime_error("deflateEnd() error for \"" + file_name + "\" was:" + zError(result));
  }
  std::memset(&deflate_state, 0, sizeof deflate_state);
}

// -- the other compressors: worker threads, or ISA-L's stream ------------------------------

// A failure to finish gives the file up; a failure to end the compressor leaves the
// complete body Header only, as end_deflate does.
void zyk_ofstream::finish_compressor() {
  guarded([&] { compressor->finish(); });
  const std::unique_ptr<detail::body_compressor> ending = std::move(compressor);
  ending->end();
}

}  // namespace zykio
