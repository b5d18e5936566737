// zykio/zyk_ifstream.hpp: the streaming reader of ZYK files.
//
// Opening reads the header and the channel table (the byte layout is drawn in zyk_format.hpp)
// and checks every field; the body is then inflated on demand, one record
// or one batch at a time, through fixed buffers, so memory does not grow with the file:
//
//   zykio::zyk_ifstream in;
//   in.open("out.zyk");                         // header and channel table only
//   float position[3];  std::uint16_t id;
//   in.bind("Position", position, 3);           // float32 channel -> float, as stored
//   in.bind("ID", &id, 1);                      // uint16 channel -> std::uint16_t
//   while (in.read_next_particle()) { ... }     // false once the body has been checked
//
// What open accepts: the magic number, header length 56, the signature, version 1, the
// reserved value 4, entry length 44, a channel count >= 0 whose entries the file holds,
// type codes 0..10, arities and offsets >= 0, offsets that follow each other in table
// order from 0 (the channels tile the record, whose size is the sum of the channel sizes),
// no two channels of one name, and a particle count >= 0. A count of -1 marks a file whose
// writer never closed it: refused unless zyk_read_options::allow_unclosed is set.
//
// What the end of the records checks: the zlib stream ends exactly after count * R bytes
// (zlib verifies the Adler-32 trailer) and nothing follows it in the file. The check runs
// in the read that finds no record left: a caller who wants the whole file checked reads
// until a read returns false (or 0). Nothing past count * R is inflated: the first byte
// beyond it is reported, however much more the body would give.
//
// Inflating: with ISA-L where zykio is built with it (ZYK_WITH_ISAL), else with zlib. A body
// that ISA-L cannot take to its end (damaged, cut, a wrong checksum, a header other than
// the usual 0x78) is inflated again from its start with zlib, so the records and messages
// are zlib's on both roads.
//
// Memory: 64 KiB of compressed input, 64 KiB of inflated output, zlib's 32 KiB window (and,
// on ISA-L's road, its state of about 85 KiB) and,
// once read_next_record or read_next_particle is called, one record, whatever the file's
// size. What a damaged table could make large is checked against the file's size first:
// the channel table must be in the file, and the record is allocated only when the rest of
// the file could inflate to one (deflate gives at most 1032 bytes per compressed byte).
//
// Every problem is thrown as one zyk_read_error "<file>: <what is wrong>". After a read has
// thrown, the stream stays open but failed: every further read throws the same error.
// Binding errors are std::logic_error or std::out_of_range, naming the channel and, once a
// file is open, the file; a read on a stream that is not open throws std::logic_error.
#ifndef ZYKIO_ZYK_IFSTREAM_HPP
#define ZYKIO_ZYK_IFSTREAM_HPP

#include <zykio/data_types.hpp>
#include <zykio/zyk_layout.hpp>
#include <zykio/zyk_read_converter.hpp>
#include <zykio/zyk_read_error.hpp>

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

namespace zykio {

/// How to open a ZYK file.
struct zyk_read_options {
  /// Read a file whose particle count is still -1 (its writer never closed it). The records
  /// are then read until the zlib stream ends or the file does; a record cut short by the
  /// end of the file is dropped, and particle_count() stays -1.
  bool allow_unclosed = false;
  /// Inflate with zlib even where zykio is built with ISA-L (whose inflate is
  /// faster). The records and every message are the same on both roads; this is for checking
  /// that they are.
  bool inflate_with_zlib = false;
};

class zyk_ifstream {
 public:
  /// A closed stream.
  zyk_ifstream();
  /// Runs close().
  ~zyk_ifstream();

  zyk_ifstream(const zyk_ifstream&) = delete;
  zyk_ifstream& operator=(const zyk_ifstream&) = delete;

  /*
     Opens the file at `path`, reads and checks its header and channel table, and makes the
   stream ready to read the first record. Nothing of the body is read yet.

     Errors: zyk_read_error "<path>: cannot open for reading" when the file cannot be opened,
   and "<path>: <problem>" for the first malformed field (see the top of this header). On
   any error the stream is closed. A stream that is open is closed first.
  */
  void open(const std::string& path, zyk_read_options options = {});

  /// As open(path), reading from `stream` (which must be seekable and stay valid until
  /// close); `name` stands for the file in messages. The reader reads through the stream's
  /// buffer: the stream's own state and exception mask are neither used nor changed.
  void open(std::istream& stream, const std::string& name, zyk_read_options options = {});

  /// Releases the file, the buffers and the bindings. Safe on a closed stream.
  void close();

  /// True between a successful open and close.
  bool is_open() const;

  /// The name given to open; empty when closed.
  const std::string& get_file_name() const;

  /// The channel table of the open file, in table order.
  const zyk_layout& get_layout() const;

  /// The header's format version (this reader reads version 1 only).
  std::int32_t version() const;

  /// The header's particle count: the number of records, or -1 for an unclosed file.
  std::int64_t particle_count() const;

  /// Bytes of one record: the sum of element size * arity over the channels.
  std::uint64_t record_size() const;

  /// File offset of the compressed body (68 + 44 * number of channels).
  std::uint64_t body_offset() const;

  /// Size of the whole file in bytes.
  std::uint64_t file_size() const;

  /// Records delivered so far by the reads (read, skipped or decoded into bound variables).
  std::uint64_t records_read() const;

  /// True once the reads have reached the end of the body's zlib stream (its checksum
  /// verified). After the last record of an unclosed file it tells a finished stream from one
  /// that stops short, as the body of a writer that never finished does.
  bool stream_ended() const;

  /*
     Binds the caller's variable `data` (arity elements of T, one of the eleven element types
   of data_types::traits) to the channel `name`: every read_next_particle() converts the
   channel into it.

     Errors (the stream is then unchanged; the name is quoted and escaped as every message
   escapes names: docs/file-format.md, "Names in messages"):
     std::logic_error "cannot bind channel \"<name>\": no file is open" (no file to name);
     std::out_of_range "<file>: there is no channel named \"<name>\"";
     std::logic_error "<file>: channel \"<name>\" is already bound";
     std::logic_error "<file>: incompatible types for channel \"<name>\", cannot convert
       from type: \"<channel type>\" to: \"<T's type>\"" unless
       is_compatible(traits<T>::data_type(), channel type);
     std::logic_error "<file>: channel \"<name>\" has arity <n>, not <arity>".
  */
  template <class T>
  void bind(const std::string& name, T* data, std::uint64_t arity) {
    add_binding(name, data, arity, data_types::traits<T>::data_type(),
                &detail::get_read_converter<T>);
  }

  /// Reads the next record into the bound variables. Returns false when no record is left
  /// (after checking the end of the body); throws zyk_read_error for a bad body.
  bool read_next_particle();

  /// Reads the next record and returns it (record_size() bytes, valid until the next read),
  /// or nullptr when no record is left (after checking the end of the body).
  const char* read_next_record();

  /// Reads up to max_records records into buffer (max_records * record_size() bytes) and
  /// returns how many it read; 0 when no record is left (after checking the end) or when
  /// max_records is 0.
  std::uint64_t read_records(char* buffer, std::uint64_t max_records);

  /// Reads past up to max_records records and returns how many; 0 only when no record is
  /// left (after checking the end). With 0-byte records it costs nothing per record.
  std::uint64_t skip_records(std::uint64_t max_records);

  /// Reads past every record left, checking the end of the body, and returns how many it
  /// passed: what a caller does who wants the whole file checked.
  std::uint64_t skip_to_end();

 private:
  /// One binding: where a record's channel goes in the caller's variable.
  struct bound_channel {
    void* data;                        ///< the caller's first element, written at every read
    std::uint64_t arity;               ///< number of elements
    std::uint64_t offset;              ///< byte offset of the channel in the record
    detail::read_converter converter;  ///< from the channel's type into the caller's type
  };

  /// Everything that belongs to one open file: open makes it, close drops it.
  struct open_file;

  /// The checks and steps of bind(), independent of the caller's element type.
  void add_binding(const std::string& name, void* data, std::uint64_t arity,
                   data_types::enum_t element_type,
                   detail::read_converter (*select_converter)(data_types::enum_t));

  std::uint64_t take_records(char* buffer, std::uint64_t max_records);
  open_file& readable() const;

  std::unique_ptr<open_file> file;  ///< null while closed
};

}  // namespace zykio

#endif  // ZYKIO_ZYK_IFSTREAM_HPP
