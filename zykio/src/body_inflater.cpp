/*
 * Inflates a zlib body from an istream on demand, in whatever piece sizes the caller asks for.
 * Reads drain a small output buffer first, then go through inflate_into, which uses ISA-L while
 * that object exists and otherwise zlib. Both decoders take their input through z.next_in and
 * z.avail_in, filled by refill_input. When ISA-L gives up, the stream is rewound to body_start and
 * zlib replays the isal_given bytes already delivered, so the caller sees one unbroken output.
 * Running out of input shows as a short count, while damage zlib detects throws zyk_read_error.
 */
#include "body_inflater.hpp"

#include <zykio/zyk_read_error.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "read_messages.hpp"

#if ZYK_WITH_ISAL
#include "isal_inflater.hpp"
#else
namespace zykio {
namespace detail {
/// Without ISA-L there is no such road: never made, complete only for the unique_ptr.
class isal_inflater {};
}  // namespace detail
}  // namespace zykio
#endif

namespace zykio {
namespace detail {
namespace {

constexpr std::size_t input_buffer_size = 1 << 16;
constexpr std::size_t output_buffer_size = 1 << 16;
/// Largest piece handed to one inflate call (avail_out is 32 bits wide).
constexpr std::uint64_t max_inflate_piece = std::uint64_t{1} << 30;

}  // namespace

// The stream must stand on the body's first byte, since a later rewind seeks to body_start. zlib
// is initialised even with ISA-L, as it is the fallback.
body_inflater::body_inflater(std::istream& in, const std::string& file_name, bool with_isal)
    : in(in),
      file_name(file_name),
      in_buffer(input_buffer_size),
      out_buffer(output_buffer_size),
      body_start(in.tellg()) {
  const int result = inflateInit(&z);
  if (result != Z_OK) {
    throw zyk_read_error(file_name,
                         std::string("cannot start decompressing the body: ") + zError(result));
  }
#if ZYK_WITH_ISAL
  if (with_isal) isal = std::make_unique<isal_inflater>();
#else
  (void)with_isal;
#endif
}

// isal_inflater is complete here, so its unique_ptr can be destroyed.
body_inflater::~body_inflater() {
  inflateEnd(&z);
}

// Returns fewer than size bytes only when the stream ends or the input runs out; a null
// destination skips the bytes. With 1000 bytes buffered, a read of 100000 copies those, then
// inflates the other 99000 directly, as that is at least out_buffer's 65536.
std::uint64_t body_inflater::read(char* destination, std::uint64_t size) {
  std::uint64_t done = 0;
  while (done < size) {
    if (out_begin == out_end) {
      if (stream_ended) break;
      const std::uint64_t left = size - done;
      if (destination != nullptr && left >= out_buffer.size()) {
        // Large reads inflate straight into the caller's buffer.
        const std::uint64_t got = inflate_into(reinterpret_cast<unsigned char*>(destination + done),
                                               std::min(left, max_inflate_piece));
        if (got == 0) break;
        done += got;
        continue;
      }
      out_begin = 0;
      out_end = static_cast<std::size_t>(inflate_into(out_buffer.data(), out_buffer.size()));
      if (out_end == 0) break;
    }
    const std::uint64_t piece = std::min<std::uint64_t>(out_end - out_begin, size - done);
    if (destination != nullptr) std::memcpy(destination + done, &out_buffer[out_begin], piece);
    out_begin += static_cast<std::size_t>(piece);
    done += piece;
  }
  return done;
}

std::uint64_t body_inflater::discard_rest() {
  std::uint64_t extra = out_end - out_begin;
  out_begin = out_end;
  while (!stream_ended) {
    const std::uint64_t got = inflate_into(out_buffer.data(), out_buffer.size());
    // Zero bytes with the stream still open means the input is cut short; looping on would never
    // end.
    if (got == 0 && !stream_ended) break;
    extra += got;
  }
  return extra;
}

bool body_inflater::more_follows() {
  if (out_begin != out_end) return true;
  if (stream_ended) return false;
  // The probed byte stays in out_buffer, so a later read or discard_rest still counts it.
  out_begin = 0;
  out_end = static_cast<std::size_t>(inflate_into(out_buffer.data(), 1));
  if (out_end > 0 && isal != nullptr) {
    // More than the records is a damaged body, and zlib names the damage: ISA-L may give a
    // byte where zlib finds the block's codes invalid. Only this failing road pays for it.
    isal_given -= out_end;
    take_zlib_road();
    out_end = static_cast<std::size_t>(zlib_inflate_into(out_buffer.data(), 1));
  }
  return out_end > 0;
}

std::uint64_t body_inflater::most_inflated(std::uint64_t compressed) {
  constexpr std::uint64_t largest_ratio = 1032;
  // Saturates where the product would wrap past 64 bits; 1000 compressed bytes give 1032000.
  if (compressed > std::numeric_limits<std::uint64_t>::max() / largest_ratio) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return compressed * largest_ratio;
}

bool body_inflater::input_follows() {
#if ZYK_WITH_ISAL
  if (isal != nullptr && isal->bytes_held() > 0) return true;
#endif
  if (z.avail_in == 0) refill_input();
  return z.avail_in > 0;
}

std::uint64_t body_inflater::inflate_into(unsigned char* destination, std::uint64_t size) {
  std::uint64_t got = 0;
  if (isal != nullptr) {
    if (isal_inflate_into(destination, size, got)) return got;
    take_zlib_road();
  }
  return zlib_inflate_into(destination, size);
}

// False when ISA-L gives up; what it wrote to destination in this call is then written again.
bool body_inflater::isal_inflate_into(unsigned char* destination, std::uint64_t size,
                                      std::uint64_t& got) {
#if ZYK_WITH_ISAL
  if (!isal_header_checked) {
    // A single byte left here means the input has ended, so refill_input returns without
    // overwriting it, and the body goes to zlib.
    if (z.avail_in < 2) refill_input();
    if (z.avail_in < 2 || !isal_inflater::header_as_zlib_takes(z.next_in[0], z.next_in[1])) {
      return false;
    }
    z.next_in += 2;
    z.avail_in -= 2;
    isal_header_checked = true;
  }
  auto avail_out = static_cast<std::uint32_t>(size);
  unsigned char* next_out = destination;
  while (avail_out > 0 && !stream_ended) {
    if (z.avail_in == 0) refill_input();
    const unsigned char* next_in = z.next_in;
    std::size_t avail_in = z.avail_in;
    const isal_inflater::outcome result = isal->step(next_in, avail_in, next_out, avail_out);
    z.next_in = const_cast<unsigned char*>(next_in);
    z.avail_in = static_cast<uInt>(avail_in);
    // isal_given is not advanced, so the replay stops where this call began and zlib fills
    // destination from its start.
    if (result == isal_inflater::outcome::gave_up) return false;
    if (result == isal_inflater::outcome::ended) stream_ended = true;
  }
  got = size - avail_out;
  isal_given += got;
  return true;
#else
  (void)destination;
  (void)size;
  (void)got;
  return false;
#endif
}

// Starts the body again with zlib and inflates, to nothing, what ISA-L has already given.
void body_inflater::take_zlib_road() {
  isal.reset();
  // Reading to the end sets failbit, with which seekg would fail.
  in.clear();
  in.seekg(body_start);
  if (!in) fail("cannot go back to the start of the compressed body");
  input_ended = false;
  stream_ended = false;
  // The buffered input belongs to the old position. zlib itself needs no reset, because inflate
  // has not run on z while ISA-L was in use.
  z.next_in = nullptr;
  z.avail_in = 0;
  std::uint64_t again = isal_given;
  while (again > 0) {
    const std::uint64_t got =
        zlib_inflate_into(out_buffer.data(), std::min<std::uint64_t>(again, out_buffer.size()));
    if (got == 0) break;
    again -= got;
  }
}

std::uint64_t body_inflater::zlib_inflate_into(unsigned char* destination, std::uint64_t size) {
  z.next_out = destination;
  z.avail_out = static_cast<uInt>(size);
  while (z.avail_out > 0 && !stream_ended) {
    if (z.avail_in == 0) {
      refill_input();
      // Input cut short: the count inflated so far is returned and nothing is thrown.
      if (z.avail_in == 0) break;
    }
    const int result = inflate(&z, Z_NO_FLUSH);
    switch (result) {
      case Z_OK:
      // No progress was possible in this call, which is not fatal: the loop fetches more input or
      // stops.
      case Z_BUF_ERROR:
        break;
      case Z_STREAM_END:
        stream_ended = true;
        break;
      case Z_DATA_ERROR:
        fail(std::string("corrupt compressed body: ") +
             (z.msg != nullptr ? z.msg : zError(result)));
      case Z_NEED_DICT:
        fail("corrupt compressed body: it asks for a preset dictionary");
      case Z_MEM_ERROR:
        fail("out of memory while decompressing the body");
      default:
        fail(std::string("cannot decompress the body: ") + zError(result));
    }
  }
  return size - z.avail_out;
}

void body_inflater::refill_input() {
  if (input_ended) return;
  // Cleared so that read_error_text does not get a value left by an earlier call.
  errno = 0;
  in.read(reinterpret_cast<char*>(in_buffer.data()),
          static_cast<std::streamsize>(in_buffer.size()));
  if (in.bad()) fail(read_error_text(errno));
  const auto got = static_cast<uInt>(in.gcount());
  // A short last read sets eof yet still delivers its bytes; later refills return at once and
  // leave z as it is.
  if (in.eof() || got == 0) input_ended = true;
  z.next_in = in_buffer.data();
  z.avail_in = got;
}

void body_inflater::fail(const std::string& problem) const {
  throw zyk_read_error(file_name, problem);
}

}  // namespace detail
}  // namespace zykio
