#include "page_deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "side_by_side.hpp"

namespace zykinfo {
namespace {

// Level 1: at the page's codes it is as small as level 6 (13.05 against 13.00 bytes a
// particle-frame for the fountain) in two thirds of the time.
constexpr int level = 1;
constexpr std::size_t piece_size = std::size_t{1} << 20;

// One piece as raw deflate, ended on a byte boundary (a sync flush) unless it is the last,
// so that the pieces one after another are one stream.
std::vector<unsigned char> deflate_piece(const unsigned char* data, std::size_t size, bool last) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::vector<unsigned char> out(deflateBound(&z, static_cast<uLong>(size)) + 16);
  z.next_in = const_cast<unsigned char*>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  const bool done = last ? status == Z_STREAM_END : status == Z_OK && z.avail_in == 0;
  out.resize(done ? z.total_out : 0);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::vector<unsigned char> deflate_page_data(const std::vector<unsigned char>& data) {
  // Pieces of 1 MiB deflated side by side, each without the window of the one before: at
  // the page's sizes that costs a few bytes in a million.
  const std::size_t pieces = std::max<std::size_t>((data.size() + piece_size - 1) / piece_size, 1);
  std::vector<std::vector<unsigned char>> deflated(pieces);
  std::vector<uLong> sums(pieces);  // the Adler-32 of each piece
  side_by_side(pieces, [&](std::size_t p) {
    const std::size_t begin = p * piece_size;
    const std::size_t size = std::min(piece_size, data.size() - begin);
    deflated[p] = deflate_piece(data.data() + begin, size, p + 1 == pieces);
    sums[p] = adler32(adler32(0, nullptr, 0), data.data() + begin, static_cast<uInt>(size));
  });

  // The zlib format around the raw stream: a header, then the Adler-32 of all the data.
  std::vector<unsigned char> out = {0x78, 0x01};
  for (const std::vector<unsigned char>& piece : deflated) {
    if (piece.empty()) throw std::runtime_error("zykinfo cannot deflate the page's data");
    out.insert(out.end(), piece.begin(), piece.end());
  }
  uLong adler = sums[0];
  for (std::size_t p = 1; p < pieces; ++p) {
    const std::size_t size = std::min(piece_size, data.size() - p * piece_size);
    adler = adler32_combine(adler, sums[p], static_cast<z_off_t>(size));
  }
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(adler >> shift));
  return out;
}

}  // namespace zykinfo
