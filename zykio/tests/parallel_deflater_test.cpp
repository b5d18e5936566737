// The parallel compressor alone: its output inflated by zlib, against the input and the
// single stream. zlib's deflate and deflateEnd can be made to fail once (zlib_failure.hpp),
// on whichever thread calls them next.
#include "zykio/src/parallel_deflater.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "zlib_failure.hpp"
#include "zyk_file_support.hpp"

namespace {

using testing::ThrowsMessage;
using zyk_test::bytes;
using zyk_test::fail_deflate;
using zyk_test::fail_deflate_end;
using zykio::detail::parallel_deflater;

// Particle-like records: slowly moving floats, a counter and some noise, so the body
// compresses about as the export's does and matches reach across block boundaries.
bytes particle_body(std::size_t size) {
  bytes body;
  body.reserve(size + 32);
  std::uint32_t noise = 12345;
  for (std::uint32_t i = 0; body.size() < size; ++i) {
    const float values[4] = {std::sin(i * 0.001f), std::cos(i * 0.0007f), i * 0.25f,
                             static_cast<float>(i % 97)};
    noise = noise * 1103515245u + 12345u;
    const std::uint16_t extra[2] = {static_cast<std::uint16_t>(i),
                                    static_cast<std::uint16_t>((noise >> 16) & 0x0F)};
    const auto* a = reinterpret_cast<const unsigned char*>(values);
    const auto* b = reinterpret_cast<const unsigned char*>(extra);
    body.insert(body.end(), a, a + sizeof values);
    body.insert(body.end(), b, b + sizeof extra);
  }
  body.resize(size);
  return body;
}

// The single stream of the same bytes, as compress2 makes it.
bytes single_stream(const bytes& body) {
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  bytes out(size);
  EXPECT_EQ(Z_OK, compress2(out.data(), &size, body.data(), static_cast<uLong>(body.size()),
                            Z_DEFAULT_COMPRESSION));
  out.resize(size);
  return out;
}

// Collects what the compressor hands on, counting the calls.
struct collected {
  bytes data;
  std::size_t calls = 0;
  parallel_deflater::sink sink() {
    return [this](const unsigned char* b, std::size_t n) {
      data.insert(data.end(), b, b + n);
      ++calls;
    };
  }
};

// Compresses body written `piece` bytes per call.
bytes compress_in_pieces(const bytes& body, unsigned workers, std::size_t block_size,
                         std::size_t piece) {
  collected out;
  parallel_deflater deflater(workers, block_size, "pieces.zyk", out.sink());
  for (std::size_t at = 0; at < body.size(); at += piece)
    deflater.write(body.data() + at, std::min(piece, body.size() - at));
  deflater.finish();
  deflater.end();
  return out.data;
}

struct round_trip_case {
  const char* name;
  std::size_t body_size;
  std::size_t block_size;
  std::size_t piece;  // bytes per write
  unsigned workers;
};

// The case's name, so test names stay the same from build to build.
void PrintTo(const round_trip_case& c, std::ostream* out) {
  *out << c.name;
}

class ParallelDeflaterRoundTrip : public ::testing::TestWithParam<round_trip_case> {};

TEST_P(ParallelDeflaterRoundTrip, InflatesAsOneStreamToTheInput) {
  const round_trip_case& c = GetParam();
  const bytes body = particle_body(c.body_size);
  const bytes stream = compress_in_pieces(body, c.workers, c.block_size, c.piece);
  const zyk_test::inflated result = zyk_test::inflate_body(stream, 0);
  EXPECT_TRUE(result.stream_ended);
  EXPECT_EQ(0u, result.trailing);
  EXPECT_TRUE(result.data == body)
      << "inflated " << result.data.size() << " of " << body.size() << " bytes, or different ones";
  // The zlib header is the single stream's.
  const bytes single = single_stream(body);
  ASSERT_GE(stream.size(), 2u);
  EXPECT_EQ(single[0], stream[0]);
  EXPECT_EQ(single[1], stream[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ParallelDeflaterRoundTrip,
    ::testing::Values(round_trip_case{"EmptyBody", 0, 65536, 34, 2},
                      round_trip_case{"PartOfOneBlock", 1000, 65536, 34, 2},
                      round_trip_case{"ExactlyOneBlock", 65536, 65536, 64, 2},
                      round_trip_case{"RecordsDividingTheBlock", 40 * 4096, 4096, 64, 3},
                      round_trip_case{"RecordsStraddlingBlocks", 300007, 65536, 34, 4},
                      round_trip_case{"BlocksSmallerThanTheWindow", 200000, 5000, 34, 4},
                      round_trip_case{"OneByteBlocks", 3000, 1, 7, 2},
                      round_trip_case{"OneWriteOfManyBlocks", 500000, 65536, 500000, 3},
                      round_trip_case{"OneWorker", 300007, 65536, 34, 1},
                      round_trip_case{"ManyWorkers", 1000000, 32768, 34, 16}),
    [](const ::testing::TestParamInfo<round_trip_case>& info) { return info.param.name; });

// Noise of 20000 bytes repeated with a counter woven in: nearly all of it compresses as
// matches 20000 bytes back, which a block finds in the input before it only if primed.
bytes repeating_body(std::size_t size) {
  bytes pattern(20000);
  std::uint32_t noise = 99;
  for (unsigned char& b : pattern)
    b = static_cast<unsigned char>((noise = noise * 69069u + 1u) >> 24);
  bytes body(size);
  for (std::size_t i = 0; i < size; ++i)
    body[i] = i % 20 == 0 ? static_cast<unsigned char>(i / 20) : pattern[i % pattern.size()];
  return body;
}

// Primed with the previous 32 KiB, blocks compress about as well as the single stream;
// unprimed, each would spell its first 20000 bytes out and cost several times more.
TEST(ParallelDeflater, CompressesWithinHalfAPercentOfTheSingleStream) {
  const bytes body = repeating_body(4 << 20);
  const double single = static_cast<double>(single_stream(body).size());
  const double parallel = static_cast<double>(compress_in_pieces(body, 4, 128 << 10, 34).size());
  EXPECT_LT(parallel, single * 1.005) << "single " << single << ", parallel " << parallel;
}

// At most 2 * workers blocks exist, so a writer that runs ahead waits for the oldest and
// hands it on: after n full blocks, all but the last 2 * workers - 1 have reached the sink.
TEST(ParallelDeflater, WriteWaitsInsteadOfQueueingWithoutBound) {
  constexpr unsigned workers = 2;
  constexpr std::size_t block = 4096;
  const bytes body = particle_body(64 * block);
  collected out;
  parallel_deflater deflater(workers, block, "bounded.zyk", out.sink());
  for (std::size_t n = 1; n <= 64; ++n) {
    deflater.write(body.data() + (n - 1) * block, block);
    const std::size_t blocks_written = out.calls == 0 ? 0 : out.calls - 1;  // less the header
    ASSERT_GE(blocks_written + 2 * workers - 1, n) << "after " << n << " blocks";
  }
  deflater.finish();
}

TEST(ParallelDeflaterFailure, WorkerDeflateFailureIsRaisedByALaterWrite) {
  const bytes body = particle_body(1 << 20);
  collected out;
  parallel_deflater deflater(2, 4096, "fails.zyk", out.sink());
  deflater.write(body.data(), 4096);  // a worker takes this block...
  fail_deflate = Z_STREAM_ERROR;      // ...and one of the next ones fails
  std::string message;
  try {
    for (std::size_t at = 4096; at < body.size(); at += 34)
      deflater.write(body.data() + at, std::min<std::size_t>(34, body.size() - at));
    deflater.finish();
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  fail_deflate = 0;
  EXPECT_EQ("deflate() call writing to \"fails.zyk\" failed:\n\tstream error", message);
  // The stream stays broken: the same error again, whatever is called.
  EXPECT_THROW(deflater.write(body.data(), 34), std::runtime_error);
  EXPECT_THROW(deflater.finish(), std::runtime_error);
  deflater.abandon();
}

TEST(ParallelDeflaterFailure, LastBlockFailureIsRaisedByFinish) {
  const bytes body = particle_body(10000);
  collected out;
  parallel_deflater deflater(3, 65536, "finish.zyk", out.sink());
  deflater.write(body.data(), body.size());
  fail_deflate = Z_DATA_ERROR;
  EXPECT_THAT([&] { deflater.finish(); },
              ThrowsMessage<std::runtime_error>(
                  "deflate() call finishing \"finish.zyk\" failed:\n\tdata error"));
  EXPECT_TRUE(out.data.empty());  // nothing of a failed stream reaches the sink
}

TEST(ParallelDeflaterFailure, DeflateEndFailureIsRaisedAfterEveryCompressorEnded) {
  collected out;
  parallel_deflater deflater(4, 65536, "end.zyk", out.sink());
  deflater.finish();
  fail_deflate_end = Z_DATA_ERROR;
  EXPECT_THAT([&] { deflater.end(); }, ThrowsMessage<std::runtime_error>(
                                           "deflateEnd() error for \"end.zyk\" was:data error"));
  EXPECT_TRUE(zyk_test::inflate_body(out.data, 0).stream_ended);
}

// A sink that throws (a full disk) breaks the stream; destroying it joins the workers
// that still hold blocks.
TEST(ParallelDeflaterFailure, SinkFailureBreaksTheStreamAndDestructionJoins) {
  const bytes body = particle_body(1 << 20);
  int calls = 0;
  parallel_deflater deflater(4, 4096, "full.zyk", [&calls](const unsigned char*, std::size_t) {
    if (++calls == 3) throw std::runtime_error("disk full");
  });
  std::string message;
  try {
    for (std::size_t at = 0; at < body.size(); at += 34)
      deflater.write(body.data() + at, std::min<std::size_t>(34, body.size() - at));
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  EXPECT_EQ("disk full", message);
  EXPECT_THROW(deflater.finish(), std::runtime_error);
}

}  // namespace
