// isal_inflater: ISA-L's streaming inflate of the deflate data and Adler-32 trailer of a zlib
// stream whose two header bytes the caller has already checked. It only says whether it
// went on, ended or gave up: on giving up the caller inflates the same bytes with zlib,
// which names the damage.
#ifndef ZYKIO_SRC_ISAL_INFLATER_HPP
#define ZYKIO_SRC_ISAL_INFLATER_HPP

#include <cstddef>
#include <cstdint>
#include <memory>

struct inflate_state;

namespace zykio {
namespace detail {

class isal_inflater {
 public:
  enum class outcome {
    going,    ///< input taken or output given; the stream goes on
    ended,    ///< the stream ended and its Adler-32 matched
    gave_up,  ///< an error, a wrong checksum, or no progress at all
  };

  isal_inflater();
  ~isal_inflater();

  isal_inflater(const isal_inflater&) = delete;
  isal_inflater& operator=(const isal_inflater&) = delete;

  /// Takes from next_in/avail_in and writes to next_out/avail_out, moving both on.
  outcome step(const unsigned char*& next_in, std::size_t& avail_in, unsigned char*& next_out,
               std::uint32_t& avail_out);

  /// After the end: input bytes that ISA-L took in but that lie past the stream's end.
  std::size_t bytes_held() const;

  /// True for the two header bytes that zlib's inflate (32 KiB window) takes without a word:
  /// the deflate method, a 32 KiB window, no preset dictionary, a valid check. Anything else
  /// goes to zlib, whose message names it.
  static bool header_as_zlib_takes(unsigned char first, unsigned char second);

 private:
  std::unique_ptr<inflate_state> state;
};

}  // namespace detail
}  // namespace zykio

#endif  // ZYKIO_SRC_ISAL_INFLATER_HPP
