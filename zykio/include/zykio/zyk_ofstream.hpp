// zyk_ofstream: the particle output stream that writes a ZYK file.
//
// The file, byte by byte. Every integer is little-endian, signed ones two's
// complement; the four sections follow each other with no gaps or padding.
//
//   Header, 56 bytes at offset 0
//     0   8  magic number        C0 5A 59 4B 0D 0A 1A 0A
//     8   4  header length       56
//    12  32  signature           "Compressed Particle Stream", then 6 zero bytes
//    44   4  version             1
//    48   8  particle count      -1 while the file is written; the record count once closed
//
//   Channel table prefix, 12 bytes at offset 56
//    56   4  reserved            4
//    60   4  channel count N
//    64   4  entry length        44
//
//   Channel entry i, 44 bytes at offset 68 + 44 * i, in the order channels were bound
//     0  32  name                the name's bytes, zero-padded; a name of 32 bytes or more
//                                keeps its first 32 and has no terminating zero
//    32   4  data type           the code of data_types::enum_t, 0 to 10
//    36   4  arity               elements per particle
//    40   4  offset              byte offset of the channel within a record
//
//   Body, at offset 68 + 44 * N to the end of the file
//     one zlib stream (level -1, 15-bit window, memory level 8, default strategy)
//     that inflates to count * R bytes: the records back to back, R being the sum
//     of element size * arity over the channels. Nothing follows the stream.
//
// Worked example: a float32 channel of arity 3 bound before a uint16 channel of
// arity 1. N = 2; the entries lie at 68 and 112 with record offsets 0 and 12;
// R = 14; the body starts at 156. The export command's five channels (Position,
// Color, Velocity, Density, ID) put the body at 288, with 34-byte records.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <ios>
#include <memory>
#include <string>

#include <zykio/zyk_ostream.hpp>

namespace zykio {

namespace detail {

/// The magic number as one integer; stored little-endian it gives C0 5A 59 4B 0D 0A 1A 0A.
std::uint64_t zyk_magic_number();

/// "Compressed Particle Stream", zero-terminated; the header keeps at most 32 bytes of it.
const char* zyk_signature_string();

}  // namespace detail

/// Raised by zyk_ofstream::open when the file cannot be created. It is the file
/// stream's failure exception, but what() is exactly the message given, without
/// the library's ": iostream error" suffix.
class zyk_open_failure : public std::ios_base::failure {
 public:
  explicit zyk_open_failure(const std::string& message);
  const char* what() const noexcept override;

 private:
  std::string message;
};

/// Writes one ZYK file: bind every channel, open, one write_next_particle per
/// particle, close. A stream object writes one file.
///
/// States: Idle (no file), Writing (file open, compressing), Header only (file
/// open with its header and channel table, no compressor: init_zlib or
/// deflateEnd failed). Every failure is thrown; nothing is caught here.
class zyk_ofstream : public zyk_ostream {
 public:
  /// An Idle stream with no channels.
  zyk_ofstream();

  /// Runs close(). An error it raises is swallowed: a destructor must not throw.
  ~zyk_ofstream() override;

  zyk_ofstream(const zyk_ofstream&) = delete;
  zyk_ofstream& operator=(const zyk_ofstream&) = delete;

  /// Creates the file at path (or cuts it to length 0), writes the header with a
  /// particle count of -1 and the channel table of the bound channels, and starts
  /// the compressor. From here on a failed write, seek or close of the file throws
  /// the file stream's std::ios_base::failure.
  ///
  /// Errors:
  ///   zyk_open_failure "Failed to open file \"<path>\" for writing" when the file
  ///     cannot be created; the stream stays Idle and keeps its channels.
  ///   std::runtime_error "Unable to initialize a zlib deflate stream for output
  ///     stream \"<path>\"." when zlib refuses; the stream is left Header only.
  ///   std::ios_base::failure for a second open while a file is open; the first
  ///     file is left untouched and can still be written and closed.
  ///   std::logic_error for an open after close (the channels are gone).
  void open(const std::string& path);

  /// Finishes the compressed body, writes the particle count over the -1 at offset
  /// 48, closes the file and returns the stream to Idle with an empty layout.
  /// Safe on a stream that is not open: then only the reset runs.
  ///
  /// Errors:
  ///   std::runtime_error "deflateEnd() error for \"<path>\" was:<zlib's text>":
  ///     the body is complete but the stream stays Header only; a further close
  ///     writes the count and closes the file.
  ///   std::runtime_error when deflate cannot finish, and the file stream's failure
  ///     when a write, seek or close fails: everything is released, the file is
  ///     closed with its count left at -1, and the stream is Idle.
  void close();

 private:
  /// Counts the record and feeds its layout.size() bytes to deflate, emptying the
  /// output buffer into the file whenever it fills.
  void write_impl(const char* record) override;

  void write_header();
  void init_zlib();
  void flush();

  void finish_body();
  void end_deflate();
  void write_particle_count();
  void abandon() noexcept;
  void reset();

  std::string file_name;
  std::ofstream file;
  z_stream deflate_state;
  std::unique_ptr<unsigned char[]> out_buffer;
  std::uint64_t out_buffer_size;
  std::int64_t particle_count;
  std::streamoff count_position;
  bool wrote_file;  ///< a file was opened once; the channels do not survive its close
};

}  // namespace zykio
