// zykio/zyk_ostream.hpp: the abstract particle output stream.
//
// A caller binds its own variables to named channels once, then for every particle fills
// those variables and calls write_next_particle(). The stream assembles one record (packed as
// zyk_layout.hpp describes) by running each channel's write converter from the variable into
// the record, and hands the record to the derived stream's write_impl().
//
//   float position[3]; float color[3]; std::uint16_t id;
//   stream.bind("Position", position, 3, data_types::float32);   // offset 0,  12 bytes
//   stream.bind("Color", color, 3, data_types::float16);         // offset 12,  6 bytes
//   stream.bind("ID", &id, 1, data_types::uint16);               // offset 18,  2 bytes
//   ... open the derived stream (it writes the channel table from `layout`) ...
//   for each particle: fill position, color, id; stream.write_next_particle();  // 20 bytes
//
// Record buffer. A record of up to stack_record_capacity bytes is assembled in a 16-byte
// aligned buffer on the stack of write_next_particle(). A larger record is assembled in a
// buffer the stream holds, 16-byte aligned and sized by bind() when the record grows past
// that capacity. Either way writing a particle allocates nothing and uses bounded stack.
#ifndef ZYKIO_ZYK_OSTREAM_HPP
#define ZYKIO_ZYK_OSTREAM_HPP

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <zykio/data_types.hpp>
#include <zykio/zyk_converter.hpp>
#include <zykio/zyk_layout.hpp>

namespace zykio {

class zyk_ostream {
 public:
  /// Largest record assembled on the stack; larger ones use the stream's own buffer.
  static constexpr std::size_t stack_record_capacity = 256;

  // The virtual operations in slot order: write_impl, then the destructor.

 protected:
  /// Consumes one record of layout.size() bytes during the call; keeps no reference to it.
  virtual void write_impl(const char* record) = 0;

 public:
  virtual ~zyk_ostream();

  zyk_ostream(const zyk_ostream&) = delete;
  zyk_ostream& operator=(const zyk_ostream&) = delete;

  /*
     Binds the caller's variable `data` (arity elements of T, one of the eleven element types
   of data_types::traits: std::int8_t ... std::uint64_t, Imath::half, float, double)
   to a new channel `name` stored as `type`. The channel is appended to `layout` at offset
   layout.size(), so channels tile the record in the order bound.

     Precondition: call before the derived stream writes its channel table (before open);
   `data` must stay valid, holding `arity` elements, until the last write_next_particle().
   Nothing is read through `data` here, and neither `data` nor `arity` is checked.

     Outcomes, checked in this order (the first failure throws; the stream is then unchanged
   and stays usable):
     std::logic_error "Cannot bind channel \"<name>\": the channel table of \"<file>\" is
       already written" once the derived stream has written its table (end_binding);
     std::logic_error "Channel \"<name>\" is already bound" when `layout` has the name;
     std::logic_error "Channel \"<name>\" and channel \"<earlier>\" have the same stored name
       \"<stored>\" (a name keeps its first 32 bytes, up to a zero byte)" when a reader
       would find the two under one name (names escaped as in every message);
     std::invalid_argument "Invalid data type code <code> for channel \"<name>\"" when type
       is not a code 0..10;
     std::logic_error "Incompatible types for channel \"<name>\", cannot convert from type:
       \"<source>\"to: \"<type>\"" (no blank before "to:") when is_compatible(type, T's
       code) is false;
     std::logic_error "Channel \"<name>\" has arity <arity>; a channel holds at most
       2147483647 elements" and "Channel \"<name>\" makes records of <size> bytes; a record
       holds at most 2147483647" when the file's 32-bit fields cannot store the channel;
       checked before anything is allocated;
     std::logic_error "The requested output type: \"<type>\" for channel\"<name>\" was
       unsupported." when there is no converter (cannot happen for codes 0..10).
   On success there is one more binding and one more layout channel.
  */
  template <class T>
  void bind(const std::string& name, const T* data, std::uint64_t arity, data_types::enum_t type) {
    bind_channel(name, data, arity, type, data_types::traits<T>::data_type(),
                 &detail::get_write_converter<T>);
  }

  /*
     Writes one particle: reads every bound variable as it is now, converts it into its
   channel's place in a record of layout.size() bytes, and calls write_impl(record) once.

     Precondition: the layout still holds the bound channels (the derived stream's close
   clears it). Outcomes: std::logic_error when the layout no longer matches the bindings
   (after close), with nothing converted and write_impl not called; any exception thrown by
   write_impl passes through unchanged. A stream with no bindings writes 0-byte records.
   The stream keeps no count and no reference to the record afterwards.
  */
  void write_next_particle();

 protected:
  zyk_ostream();

  /// Tells the stream that the channel table has gone to `file`: every later bind is refused,
  /// since its channel would be missing from the table.
  void end_binding(const std::string& file);

 private:
  /// One binding: where the caller's variable is, and how it lands in the record.
  struct bound_channel {
    const void* data;                   ///< the caller's first element, read at every write
    std::uint64_t arity;                ///< number of elements
    std::uint64_t offset;               ///< byte offset of the channel in the record
    detail::write_converter converter;  ///< from the caller's type into the channel's type
  };

  struct alignas(16) record_block {
    unsigned char bytes[16];
  };

  /// The checks and steps of bind(), independent of the caller's element type.
  void bind_channel(const std::string& name, const void* data, std::uint64_t arity,
                    data_types::enum_t type, data_types::enum_t source_type,
                    detail::write_converter (*select_converter)(data_types::enum_t));

  std::vector<bound_channel> bound_channels;  ///< in the order bound

 protected:
  /// The channels of the record. Derived streams read it (channel table, record size) and
  /// clear it on close.
  zyk_layout layout;

 private:
  std::uint64_t bound_record_size = 0;     ///< layout.size() as the bindings made it
  std::vector<record_block> large_record;  ///< used when a record exceeds the stack capacity
  std::map<std::string, std::string> stored_names;  ///< name as a file stores it -> channel
  bool binding_ended = false;                       ///< end_binding was called
  std::string table_file;                           ///< where the channel table went
};

}  // namespace zykio

#endif  // ZYKIO_ZYK_OSTREAM_HPP
