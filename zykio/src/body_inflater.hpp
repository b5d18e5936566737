// The owner of the reader's inflate stream and its two fixed buffers.
#ifndef ZYKIO_SRC_BODY_INFLATER_HPP
#define ZYKIO_SRC_BODY_INFLATER_HPP

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace zykio {
namespace detail {

class isal_inflater;

/// Inflates a body from `in`, which stands at its first byte, through 64 KiB of compressed
/// input and 64 KiB of inflated output. Every problem is thrown as zyk_read_error naming the
/// file. Neither copied nor moved: zlib's state points back at the z_stream.
///
/// Two roads: ISA-L's inflate where zykio is built with it (and the caller allows it), else
/// zlib's. ISA-L names no damage: when it fails, finds a wrong Adler-32 or runs out of input
/// before the end, the body is inflated again from its first byte with zlib, up to where
/// ISA-L had got, and zlib goes on from there. So every record and every message is zlib's.
class body_inflater {
 public:
  /// Starts inflate. Throws zyk_read_error "<file>: cannot start decompressing the body:
  /// <zlib's text>" when zlib refuses. with_isal: take ISA-L's road where it is built.
  body_inflater(std::istream& in, const std::string& file_name, bool with_isal);
  ~body_inflater();

  body_inflater(const body_inflater&) = delete;
  body_inflater& operator=(const body_inflater&) = delete;

  /// Inflates the next `size` bytes into destination, or passes over them when destination
  /// is null; returns how many there were: fewer only where the stream or the file ends.
  std::uint64_t read(char* destination, std::uint64_t size);

  /// Inflates what the stream still holds, up to its end or the file's, and drops it;
  /// returns how many bytes that was.
  std::uint64_t discard_rest();

  /// True when the stream gives at least one more byte; inflates no more than that one.
  bool more_follows();

  /// The most that `compressed` bytes of deflate data can inflate to: 1032 bytes each (a
  /// 258-byte match in 2 bits), so a larger claim cannot be in a file of that size.
  static std::uint64_t most_inflated(std::uint64_t compressed);

  /// True once inflate has reached the end of the zlib stream (its checksum verified).
  bool ended() const { return stream_ended; }

  /// True while inflate has taken no compressed byte at all.
  bool nothing_taken() const { return isal == nullptr && z.total_in == 0; }

  /// After the end of the stream: true when the file has more bytes.
  bool input_follows();

 private:
  std::uint64_t inflate_into(unsigned char* destination, std::uint64_t size);
  std::uint64_t zlib_inflate_into(unsigned char* destination, std::uint64_t size);
  bool isal_inflate_into(unsigned char* destination, std::uint64_t size, std::uint64_t& got);
  void take_zlib_road();
  void refill_input();
  [[noreturn]] void fail(const std::string& problem) const;

  std::istream& in;
  const std::string file_name;
  std::vector<unsigned char> in_buffer;   ///< compressed bytes from the file
  std::vector<unsigned char> out_buffer;  ///< inflated bytes not yet delivered
  std::size_t out_begin = 0;              ///< first undelivered byte of out_buffer
  std::size_t out_end = 0;                ///< end of the inflated bytes in out_buffer
  bool stream_ended = false;              ///< inflate returned Z_STREAM_END
  bool input_ended = false;               ///< the file has no more bytes
  z_stream z{};                           ///< zlib's state; its next_in/avail_in on both roads
  std::streampos body_start;              ///< where zlib's road starts again
  std::unique_ptr<isal_inflater> isal;    ///< ISA-L's state while on its road
  bool isal_header_checked = false;       ///< the two zlib header bytes were passed to ISA-L
  std::uint64_t isal_given = 0;           ///< bytes ISA-L inflated, as zlib must again
};

}  // namespace detail
}  // namespace zykio

#endif  // ZYKIO_SRC_BODY_INFLATER_HPP
