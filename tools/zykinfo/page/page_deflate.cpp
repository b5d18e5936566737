#include "page_deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace zykinfo {
namespace {

// Level 1: at the page's codes it is as small as level 6 (13.05 against 13.00 bytes a
// particle-frame for the fountain) in two thirds of the time.
constexpr int level = 1;
constexpr std::size_t piece_size = std::size_t{1} << 20;

// One part as raw deflate, ended on a byte boundary (a sync flush) unless it is the last,
// so that the parts one after another are one stream.
deflated_part deflate_part(const unsigned char* data, std::size_t size, bool last) {
  deflated_part part;
  part.size = size;
  part.adler = adler32(adler32(0, nullptr, 0), data, static_cast<uInt>(size));
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return part;
  part.bytes.resize(deflateBound(&z, static_cast<uLong>(size)) + 16);
  z.next_in = const_cast<unsigned char*>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = part.bytes.data();
  z.avail_out = static_cast<uInt>(part.bytes.size());
  const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  const bool done = last ? status == Z_STREAM_END : status == Z_OK && z.avail_in == 0;
  part.bytes.resize(done ? z.total_out : 0);
  deflateEnd(&z);
  return part;
}

std::size_t pieces_of(std::size_t size) {
  return std::max<std::size_t>((size + piece_size - 1) / piece_size, 1);
}

}  // namespace

void deflate_parts(const unsigned char* data, std::size_t size, bool last,
                   std::vector<deflated_part>& parts) {
  if (size == 0 && !last) return;
  const std::size_t pieces = pieces_of(size);
  for (std::size_t p = 0; p < pieces; ++p) {
    const std::size_t begin = p * piece_size;
    parts.push_back(
        deflate_part(data + begin, std::min(piece_size, size - begin), last && p + 1 == pieces));
  }
}

std::vector<unsigned char> join_parts(const std::vector<deflated_part>& parts) {
  // The zlib format around the raw stream: a header, then the Adler-32 of all the data.
  std::vector<unsigned char> out = {0x78, 0x01};
  std::size_t size = out.size() + 4;
  for (const deflated_part& part : parts) size += part.bytes.size();
  out.reserve(size);
  uLong adler = adler32(0, nullptr, 0);
  for (const deflated_part& part : parts) {
    if (part.bytes.empty()) throw std::runtime_error("zykinfo cannot deflate the page's data");
    out.insert(out.end(), part.bytes.begin(), part.bytes.end());
    adler = adler32_combine(adler, part.adler, static_cast<z_off_t>(part.size));
  }
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(adler >> shift));
  return out;
}

}  // namespace zykinfo
