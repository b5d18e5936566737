// zykio/zyk_ofstream.hpp: the particle output stream that writes a ZYK file.
//
// The bytes it writes are drawn in zyk_format.hpp: open writes the header (count -1) and
// the channel table of the bound channels, every record goes through deflate into the body,
// close ends the zlib stream and writes the count.
#ifndef ZYKIO_ZYK_OFSTREAM_HPP
#define ZYKIO_ZYK_OFSTREAM_HPP

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <ios>
#include <memory>
#include <string>

#include <zykio/zyk_format.hpp>
#include <zykio/zyk_ostream.hpp>
#include <zykio/zyk_write_options.hpp>

namespace zykio {

namespace detail {
class body_compressor;
struct deflate_method;
}  // namespace detail

/// The file stream's failure exception as zyk_ofstream raises it: what() is exactly
/// the message given, without the library's ": iostream error" suffix.
class zyk_file_failure : public std::ios_base::failure {
 public:
  explicit zyk_file_failure(const std::string& message);
  const char* what() const noexcept override;

 private:
  std::string message;
};

/// Raised by zyk_ofstream::open when the file cannot be created.
class zyk_open_failure : public zyk_file_failure {
 public:
  using zyk_file_failure::zyk_file_failure;
};

/// Writes one ZYK file: bind every channel, open, one write_next_particle per
/// particle, close. A stream object writes one file.
///
/// States: Idle (no file), Writing (file open, compressing), Header only (file
/// open with its header and channel table, no compressor: deflateEnd failed), Given up
/// (a failure while writing closed the file unfinished, its count left at -1). Every
/// failure is thrown. Once given up, every later open, write_next_particle and close
/// throws zyk_file_failure "Stream for \"<path>\" stopped at an earlier error: <the
/// first failure's message>", on one thread or many; the destructor swallows it.
///
/// Not for use from two threads at once. The worker threads that open(path, options)
/// may start are the stream's own: they touch nothing of the caller's, and every call
/// that stops them (close, a failure, the destructor) joins them before it returns.
class zyk_ofstream : public zyk_ostream {
  // The virtual operations come in the base's slot order: write_impl, then the destructor.

  /// Counts the record and adds its layout.size() bytes to the body, emptying the
  /// output buffer into the file whenever it fills. On zlib's single stream the records
  /// reach deflate 64 KiB at a time, so a failure of deflate or of the file is raised by
  /// the write that fills that buffer, or by close.
  void write_impl(const char* record) override;

 public:
  /// Runs close(). An error it raises is swallowed: a destructor must not throw.
  ~zyk_ofstream() override;

  /// An Idle stream with no channels.
  zyk_ofstream();

  zyk_ofstream(const zyk_ofstream&) = delete;
  zyk_ofstream& operator=(const zyk_ofstream&) = delete;

  /// Creates the file at path (or cuts it to length 0), writes the header with a
  /// particle count of -1 and the channel table of the bound channels, and starts
  /// the compressor. The particle count starts at 0 (a particle written before open
  /// belongs to no file). From here on bind is refused, and a failed write, seek or
  /// close of the file throws zyk_file_failure (a std::ios_base::failure) "Failed to
  /// write \"<path>\": <the system's reason>" ("Failed to seek in", "Failed to close").
  ///
  /// Errors:
  ///   zyk_open_failure "Failed to open file \"<path>\" for writing" when the file
  ///     cannot be created; the stream stays Idle and keeps its channels.
  ///   std::runtime_error "Unable to initialize a zlib deflate stream for output
  ///     stream \"<path>\"." when zlib refuses; the compressor starts before the file is
  ///     made, so no file is made and the stream stays Idle with its channels.
  ///   std::ios_base::failure for a second open while a file is open; the first
  ///     file is left untouched and can still be written and closed.
  ///   std::logic_error for an open after close (the channels are gone).
  void open(const std::string& path);

  /// As open(path), with the body compressed as options say. With options.threads 1 and
  /// standard compression this is open(path); fast compression on one thread is one
  /// stream of fast_compression_name()'s deflate. With more threads (0: one per hardware
  /// thread; more than max_write_threads() are lowered to it), worker threads compress
  /// blocks of options.block_size bytes of records while the caller writes, and the
  /// caller's thread writes them to the file in order: the header, table and decoded
  /// body are those open(path) writes, the body one zlib stream. write_next_particle
  /// waits while 2 * threads blocks are in use.
  ///
  /// A worker's failure is raised by the next write_next_particle or by close, with the
  /// message open(path)'s stream gives for the same failure. Once a file is open, any
  /// failure while writing or finishing the body gives the file up, on every road: the
  /// workers are stopped and joined, the file is closed with its count left at -1, and
  /// the stream is Given up (a deflateEnd failure in close leaves it Header only).
  ///
  /// Errors: those of open(path), where a worker's compressor that zlib refuses to
  ///   start gives open(path)'s message; std::runtime_error "Unable to start the
  ///   compression threads for output stream \"<path>\": <reason>." when the system
  ///   refuses a thread (either way no thread is left running, no file is made and the
  ///   stream stays Idle with its channels); and std::invalid_argument "Invalid block
  ///   size <n> for output stream \"<path>\": from 1 to 1073741824 bytes" before
  ///   anything else is done.
  void open(const std::string& path, const zyk_write_options& options);

  /*
     Writes `count` records at once, taken as they are: `records` holds count * layout.size()
   bytes, each record the channels' elements end to end in the order bound, little-endian
   (zyk_layout.hpp), which is how the body stores them. It is the twin of zyk_ifstream's
   read_records: a caller whose records are already packed (a converter, a copier) writes
   them without a variable per channel and without converting anything.

     Precondition: the stream is Writing (open succeeded, on either road). The bound variables
   are not read, so a stream written only this way may bind its channels to null pointers.
   The bytes are not checked: every value is stored as given. `records` may be null when
   count is 0.

     Outcomes, checked in this order:
     zyk_file_failure "Stream for \"<path>\" stopped at an earlier error: ..." when the
       stream is Given up;
     std::logic_error "Cannot write records: no file is open for writing" when the stream is
       Idle or Header only; nothing changes;
     count 0: nothing is written;
     std::length_error "Cannot write <count> records of <size> bytes to \"<path>\": more
       bytes than a write can take" when count * layout.size() does not fit a size_t;
       nothing changes;
     otherwise the records join the body after everything written before (by this call or
       by write_next_particle), and the particle count grows by count: the file is byte for
       byte the one count calls of write_next_particle with the same records give on the
       same road. A failure while compressing or writing is thrown as write_next_particle
       throws it.

     State after: Writing on success. After a failure, as after write_next_particle's: the
   file is given up (closed with its count left at -1, the stream Given up).
  */
  void write_records(const char* records, std::uint64_t count);

  /// Finishes the compressed body, writes the particle count over the -1 at offset
  /// 48, closes the file and returns the stream to Idle with an empty layout.
  /// Safe on a stream that is not open: then only the reset runs.
  ///
  /// Errors:
  ///   std::runtime_error "deflateEnd() error for \"<path>\" was:<zlib's text>":
  ///     the body is complete but the stream stays Header only; a further close
  ///     writes the count and closes the file.
  ///   std::runtime_error when deflate cannot finish, and zyk_file_failure when a
  ///     write, seek or close fails: everything is released, the file is
  ///     closed with its count left at -1, and the stream is Given up.
  ///   zyk_file_failure "Stream for \"<path>\" stopped at an earlier error: ..." once
  ///     the stream is Given up.
  void close();

 private:
  void write_header();
  void write_particle_count();

  /// Runs one write, seek or close of the file; its failure is thrown as zyk_file_failure
  /// "Failed to <failed_to> \"<path>\": <reason>".
  template <class Operation>
  void on_file(const char* failed_to, Operation&& operation);

  // The compressor: zlib's deflate between the record and the file, or another one.
  void start_compressor(unsigned threads, std::size_t block_size,
                        const detail::deflate_method& method);
  void init_zlib(const detail::deflate_method& method);
  void write_bytes(const char* bytes, std::uint64_t size);
  void gather_bytes(const char* bytes, std::uint64_t size);
  void sum_and_deflate(const unsigned char* bytes, std::uint64_t size);
  void deflate_bytes(const char* bytes, std::uint64_t size);
  void flush();
  void finish_body();
  void end_deflate();
  void finish_compressor();
  void release_compressor() noexcept;

  /// Runs a step of writing the file; its failure gives the file up.
  template <class Step>
  void guarded(Step&& step);
  void give_up(const char* error) noexcept;
  std::string given_up_message() const;
  void reset();

  std::string file_name;
  std::ofstream file;
  z_stream deflate_state;
  std::unique_ptr<unsigned char[]> out_buffer;
  std::uint64_t out_buffer_size;
  /// Records waiting for deflate: they go to it many at once, which costs less than a call
  /// a record and gives the same bytes (deflate's output does not depend on how its input
  /// is cut between calls).
  std::unique_ptr<unsigned char[]> in_buffer;
  std::size_t in_buffer_used;
  std::uint32_t body_checksum;  ///< Adler-32 of the records deflate has taken
  std::int64_t particle_count;
  std::streamoff count_position;
  bool wrote_file;  ///< a file was opened once; the channels do not survive its close
  /// The body's compressor when it is not zlib's single stream (worker threads, or ISA-L
  /// on the caller's thread); out_buffer is then null.
  std::unique_ptr<detail::body_compressor> compressor;
  std::string failure;  ///< the first failure's message once the file is given up
};

}  // namespace zykio

#endif  // ZYKIO_ZYK_OFSTREAM_HPP
