/*
 * Writes small particle files, reads them back through the reader and compares every value, count
 * and error message with what the test expects. The files come from the writer, from bytes
 * assembled by hand for layouts the writer is not used for here, or from a good file with some
 * bytes changed. Expected values are recomputed from the particle index or taken from zlib's own
 * inflation of the body, so the reader is not checked against itself. The helpers at the top of
 * each part build the input, and the tests open it through road(), so one set of expectations
 * covers both ways of inflating. Writer streams are bound before open, reader streams after it,
 * and both keep using the caller's variables until the last particle.
 */
#include <zykio/zyk_element.hpp>
#include <zykio/zyk_ifstream.hpp>
#include <zykio/zyk_ofstream.hpp>

#include <Imath/half.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "compatibility_table.hpp"
#include "zyk_export_record.hpp"
#include "zyk_file_support.hpp"
#include "zyk_read_test_support.hpp"

namespace fs = std::filesystem;
using namespace zykio;
using zyk_test::bytes;

namespace {

using zyk_test::export_record;

// This file is built twice: as is, reading on the default road (ISA-L's where zykio has
// it), and with ZYK_TEST_INFLATE_WITH_ZLIB=1, where every open asks for zlib's road.
#ifndef ZYK_TEST_INFLATE_WITH_ZLIB
#define ZYK_TEST_INFLATE_WITH_ZLIB 0
#endif
// Only the inflate choice is overwritten, so a caller's allow_unclosed passes through. A test that
// opens a file without this call would check the default road twice and zlib's not at all.
zyk_read_options road(zyk_read_options options = {}) {
  options.inflate_with_zlib = ZYK_TEST_INFLATE_WITH_ZLIB != 0;
  return options;
}

// Particle i of the export files these tests write.
void fill(export_record& r, int i) {
  // The values depend on i alone, so a test can rebuild record i for comparison without keeping
  // what it wrote.
  r.position[0] = 0.25f * i;
  r.position[1] = -1.0f * i;
  r.position[2] = i / 3.0f;
  // Sevenths, fifths and 0.1 are not exact in a float16 channel, so the colours come back rounded
  // and have to be compared through as_half.
  r.color[0] = (i % 7) / 7.0f;
  r.color[1] = 0.1f;
  r.color[2] = 1.0f - (i % 5) / 5.0f;
  r.velocity[0] = 0.5f;
  r.velocity[1] = i * 0.01f;
  r.velocity[2] = -2.0f;
  r.density = i * 0.001;
  // The product is cut to 16 bits: i = 1771 gives 65527, and i = 1772 gives 65564 - 65536 = 28.
  // IDs are therefore not in rising order in the longer files.
  r.id = static_cast<std::uint16_t>(i * 37);
}

// The stream is bound to the members of this one record, so each particle is made by changing the
// record in place and then writing. Binding a copy, or a record made inside the loop, would write
// the wrong values.
void write_export_file(const fs::path& path, int count) {
  export_record record;
  zyk_ofstream stream;
  record.bind_to(stream);
  stream.open(path.string());
  for (int i = 0; i < count; ++i) {
    fill(record, i);
    stream.write_next_particle();
  }
  stream.close();
}

// Rounds to the nearest half and widens again, which is what a float written to a float16 channel
// should read back as: 0.1f becomes 0.0999755859375.
float as_half(float value) {
  return static_cast<float>(Imath::half(value));
}

// Comparing bits tells -0.0f from 0.0f and lets a NaN equal itself, neither of which == does. The
// copy through memcpy avoids reading a float through a pointer to another type.
std::uint32_t bits_of(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Reads every record of an open stream in batches of `batch` records.
bytes read_all_records(zyk_ifstream& in, std::uint64_t batch) {
  bytes all;
  std::vector<char> buffer(batch * in.record_size());
  // The last batch may be short, so only the records reported are appended: 20000 records in
  // batches of 4096 come as four full batches and one of 3616. A result of 0 ends the loop.
  while (const std::uint64_t got = in.read_records(buffer.data(), batch)) {
    all.insert(all.end(), buffer.begin(), buffer.begin() + got * in.record_size());
  }
  return all;
}

TEST(ReaderRoundTrip, ExportChannelsComeBackThroughBoundVariables) {
  const fs::path path = zyk_test::scratch_dir() / "export.zyk";
  write_export_file(path, 1000);

  zyk_ifstream in;
  in.open(path.string(), road());
  EXPECT_EQ(in.particle_count(), 1000);
  // The record is packed without padding: 12 + 6 + 6 + 8 + 2 = 34 bytes. The body follows a
  // 56-byte header, a 12-byte prefix and five 44-byte channel entries: 56 + 12 + 220 = 288.
  EXPECT_EQ(in.record_size(), 34u);
  EXPECT_EQ(in.body_offset(), 288u);
  EXPECT_EQ(in.file_size(), fs::file_size(path));
  const zyk_layout& layout = in.get_layout();
  ASSERT_EQ(layout.num_channels(), 5u);
  const char* names[] = {"Position", "Color", "Velocity", "Density", "ID"};
  const data_types::enum_t types[] = {data_types::float32, data_types::float16, data_types::float16,
                                      data_types::float64, data_types::uint16};
  // Each offset is the one before plus that channel's size: three float32 take 12 bytes, three
  // float16 take 6, one float64 takes 8.
  const std::uint64_t offsets[] = {0, 12, 18, 24, 32};
  for (std::uint64_t c = 0; c < 5; ++c) {
    EXPECT_EQ(layout.get_channel_name(c), names[c]);
    EXPECT_EQ(layout.get_channel(names[c]).type, types[c]);
    EXPECT_EQ(layout.get_channel(names[c]).offset, offsets[c]);
  }

  export_record read;
  read.bind_to(in);
  export_record written;
  for (int i = 0; i < 1000; ++i) {
    SCOPED_TRACE(i);
    fill(written, i);
    ASSERT_TRUE(in.read_next_particle());
    for (int k = 0; k < 3; ++k) {
      // Position is stored as float32 and must keep its exact bits. Color and velocity pass
      // through float16, so the expected value takes the same rounding first.
      EXPECT_EQ(bits_of(read.position[k]), bits_of(written.position[k]));
      EXPECT_EQ(bits_of(read.color[k]), bits_of(as_half(written.color[k])));
      EXPECT_EQ(bits_of(read.velocity[k]), bits_of(as_half(written.velocity[k])));
    }
    EXPECT_EQ(read.density, written.density);
    EXPECT_EQ(read.id, written.id);
  }
  // The end is told by false, not by an exception, and the extra call must leave the record count
  // at 1000.
  EXPECT_FALSE(in.read_next_particle());
  EXPECT_EQ(in.records_read(), 1000u);
}

// The reference is the body as zlib inflates it in one go, so a record lost, repeated or shifted
// where two of the reader's buffers meet shows as a difference.
TEST(ReaderRoundTrip, RecordsReadInAnyBatchesAreTheInflatedBody) {
  const fs::path path = zyk_test::scratch_dir() / "export.zyk";
  write_export_file(path, 20000);  // 680000 bytes of records: many buffers' worth
  const bytes body = zyk_test::inflate_body(zyk_test::read_file(path), 288).data;
  ASSERT_EQ(body.size(), 20000u * 34);

  // 7 does not divide 20000, so its last batch holds a single record, and 100000 is more than the
  // file has, so one call must return the 20000 there are.
  for (const std::uint64_t batch : {1u, 7u, 4096u, 100000u}) {
    SCOPED_TRACE(batch);
    zyk_ifstream in;
    in.open(path.string(), road());
    EXPECT_EQ(read_all_records(in, batch), body);
    EXPECT_EQ(in.records_read(), 20000u);
  }

  zyk_ifstream in;
  in.open(path.string(), road());
  bytes mixed;
  for (int i = 0; i < 3; ++i) {
    const char* record = in.read_next_record();
    ASSERT_NE(record, nullptr);
    // The 34 bytes are copied out before the next read, so the test does not depend on how long
    // the returned pointer stays good.
    mixed.insert(mixed.end(), record, record + 34);
  }
  EXPECT_EQ(in.skip_records(5000), 5000u);
  // Mixing single reads, a skip and batches must keep one common position: 3 read and 5000 skipped
  // leave the next record at 5003, byte 5003 * 34 of the body.
  const bytes rest = read_all_records(in, 999);
  EXPECT_EQ(bytes(body.begin(), body.begin() + 3 * 34), mixed);
  EXPECT_EQ(bytes(body.begin() + 5003 * 34, body.end()), rest);
  EXPECT_EQ(in.read_next_record(), nullptr);
}

TEST(ReaderRoundTrip, SkipToEndPassesWhatIsLeftAndChecksTheEnd) {
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path path = dir / "export.zyk";
  write_export_file(path, 20000);
  zyk_ifstream in;
  in.open(path.string(), road());
  ASSERT_NE(in.read_next_record(), nullptr);
  // One of the 20000 records was already read, so 19999 are left to pass. A second call has
  // nothing to pass and returns 0 without an error.
  EXPECT_EQ(in.skip_to_end(), 19999u);
  EXPECT_EQ(in.records_read(), 20000u);
  EXPECT_EQ(in.skip_to_end(), 0u);

  bytes file = zyk_test::read_file(path);
  file.push_back(0);
  const fs::path trailing = dir / "trailing.zyk";
  zyk_test::write_file(trailing, file);
  // The same stream object is opened again without a close, and its record count has to start
  // over: the check below expects 20000, not 40000.
  in.open(trailing.string(), road());
  EXPECT_THROW(in.skip_to_end(), zyk_read_error);
  // The extra byte is found only after the last record, so all records count as read although the
  // call threw.
  EXPECT_EQ(in.records_read(), 20000u);
}

// One channel of each type: values that the type stores exactly and that every compatible
// caller type holds exactly, so each read must give back the same numbers.
struct type_case {
  // The type the channel is stored as, which is also what the test's name is made from.
  data_types::enum_t type;
  std::vector<double> values;
};

// The wider integer channels and uint16 are fed from uint16 variables, which is why their values
// stay within 0 to 65535. Types built by hand can hold negative numbers. The float32 values are
// rounded to float first, so the double kept here is exactly what the file stores. A new value
// that some compatible caller type would round breaks the equality checks below.
const type_case type_cases[] = {
    {data_types::int16, {-32768, -1, 0, 32767}},
    {data_types::int32, {0, 1, 40000, 65535}},
    {data_types::int64, {0, 1, 40000, 65535}},
    {data_types::float16, {0.5, -2.25, 1024, as_half(0.1f), 65504}},
    {data_types::float32, {static_cast<float>(0.1), -3.5, 1e30f, 1.0f / 3}},
    {data_types::float64, {0.5, -3.5, 65536, std::ldexp(1.0, -20)}},
    {data_types::uint16, {0, 1, 40000, 65535}},
    {data_types::uint32, {0, 1, 40000, 65535}},
    {data_types::uint64, {0, 1, 40000, 65535}},
    {data_types::int8, {-128, -1, 0, 127}},
    {data_types::uint8, {0, 1, 200, 255}},
};

// Printed as its type name, so that test lists stay the same from one build to the next.
void PrintTo(const type_case& c, std::ostream* out) {
  *out << data_types::names[c.type];
}

// Runs for each pairing of a type case with an arity. The file is written by write(), read raw by
// the test body, and then read again by expect_bound_values for each of three caller types.
class EveryTypeAndArity : public ::testing::TestWithParam<std::tuple<type_case, int>> {
 protected:
  static constexpr int count = 6;

  // Walks through the case's values in a cycle across elements and particles. With arity 3 and
  // four values, element 2 of particle 1 is number 1 * 3 + 2 = 5, and 5 % 4 picks values[1].
  // Writing and checking both call this, so they agree on each element.
  double value(int particle, int element) const {
    const type_case& c = std::get<0>(GetParam());
    const int arity = std::get<1>(GetParam());
    return c.values[(particle * arity + element) % c.values.size()];
  }

  // The writer writes the channel when a caller type can feed it; int8, uint8 and int16
  // channels are built by hand, after a one-byte channel so that they start at offset 1.
  bool written_by_hand() const {
    const data_types::enum_t type = std::get<0>(GetParam()).type;
    return type == data_types::int8 || type == data_types::uint8 || type == data_types::int16;
  }

  // Writes the file; returns the expected record bytes when the file was built by hand.
  bytes write(const fs::path& path) const {
    // Takes one of two ways: by hand it assembles the raw records and the whole file, otherwise it
    // binds a variable to the writer. Only the first way gives back any bytes.
    const data_types::enum_t type = std::get<0>(GetParam()).type;
    const int arity = std::get<1>(GetParam());
    bytes raw;
    if (written_by_hand()) {
      const int size = static_cast<int>(data_types::sizes[type]);
      for (int i = 0; i < count; ++i) {
        // The pad byte changes with the particle, 0xA0, 0xA1 and so on, so a record taken from the
        // wrong place does not match.
        raw.push_back(static_cast<unsigned char>(0xA0 + i));
        for (int j = 0; j < arity; ++j) {
          // A negative double cannot be converted directly to an unsigned integer in a defined
          // way, so it goes through int64 first. The low bytes then hold the two's complement
          // value: -1 in an int8 channel is 0xFF.
          zyk_test::append_le(
              raw, static_cast<std::uint64_t>(static_cast<std::int64_t>(value(i, j))), size);
        }
      }
      zyk_test::write_file(
          path, zyk_test::build_file({{"Pad", data_types::uint8, 1, 0}, {"Value", type, arity, 1}},
                                     count, raw));
      return raw;
    }
    // All three buffers exist but only one gets bound. They have their final size here because the
    // stream holds on to the address from data(), and a later resize could move the elements.
    std::vector<float> floats(arity);
    std::vector<double> doubles(arity);
    std::vector<std::uint16_t> shorts(arity);
    zyk_ofstream stream;
    // The variable follows the channel: double for float64, float for float32 and float16, uint16
    // for the integers that are not built by hand.
    if (detail::is_float(type)) {
      if (type == data_types::float64) {
        stream.bind("Value", doubles.data(), arity, type);
      } else {
        stream.bind("Value", floats.data(), arity, type);
      }
    } else {
      stream.bind("Value", shorts.data(), arity, type);
    }
    stream.open(path.string());
    for (int i = 0; i < count; ++i) {
      for (int j = 0; j < arity; ++j) {
        if (detail::is_float(type)) {
          // Both floating buffers are filled, so this loop need not know which one was bound. The
          // values must be in place before the particle is written.
          floats[j] = static_cast<float>(value(i, j));
          doubles[j] = value(i, j);
        } else {
          shorts[j] = static_cast<std::uint16_t>(value(i, j));
        }
      }
      stream.write_next_particle();
    }
    stream.close();
    // An empty result tells the test to take zlib's inflation of the file as the reference
    // instead.
    return {};
  }

  // Binds a variable of type T and expects either the stored numbers or, when T cannot take the
  // channel's type, a refusal at bind, before any particle is read. The list of compatible pairs
  // itself is checked elsewhere, against the compatibility table.
  template <class T>
  void expect_bound_values(const fs::path& path) const {
    const data_types::enum_t type = std::get<0>(GetParam()).type;
    const int arity = std::get<1>(GetParam());
    zyk_ifstream in;
    in.open(path.string(), road());
    std::vector<T> values(arity);
    if (!detail::is_compatible(data_types::traits<T>::data_type(), type)) {
      EXPECT_THROW(in.bind("Value", values.data(), arity), std::logic_error);
      return;
    }
    in.bind("Value", values.data(), arity);
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(in.read_next_particle());
      // The cast to T loses nothing for the compatible pairs because the values were chosen to
      // fit, so plain equality is enough.
      for (int j = 0; j < arity; ++j) EXPECT_EQ(values[j], static_cast<T>(value(i, j)));
    }
    EXPECT_FALSE(in.read_next_particle());
  }
};

TEST_P(EveryTypeAndArity, ReadsBackRawAndThroughEachCompatibleType) {
  const fs::path path = zyk_test::scratch_dir() / "values.zyk";
  const bytes hand_raw = write(path);
  const int arity = std::get<1>(GetParam());
  const data_types::enum_t type = std::get<0>(GetParam()).type;

  zyk_ifstream in;
  in.open(path.string(), road());
  // Hand-built records carry one pad byte before the value: int16 with arity 3 gives 2 * 3 + 1 = 7
  // bytes.
  const std::uint64_t record = data_types::sizes[type] * arity + (written_by_hand() ? 1 : 0);
  EXPECT_EQ(in.record_size(), record);
  const bytes raw = read_all_records(in, 4);
  ASSERT_EQ(raw.size(), count * record);
  // Every element, whatever its type, also comes back as a double.
  const std::uint64_t value_offset = written_by_hand() ? 1 : 0;
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < arity; ++j) {
      // Elements may lie at odd addresses. For int16 with arity 3, element 1 of particle 2 starts
      // at 2 * 7 + 1 + 1 * 2 = 17.
      const unsigned char* element =
          raw.data() + i * record + value_offset + j * data_types::sizes[type];
      EXPECT_EQ(element_as_double(type, element), value(i, j)) << "particle " << i << ", " << j;
    }
  }
  if (written_by_hand()) {
    // A hand-built file is compared with the bytes that went into it. A written one is compared
    // with what zlib inflates from the file, since the test has no raw records of its own for it.
    EXPECT_EQ(raw, hand_raw);
  } else {
    const bytes file = zyk_test::read_file(path);
    EXPECT_EQ(raw, zyk_test::inflate_body(file, in.body_offset()).data);
    EXPECT_EQ(raw.size(), count * record);
  }

  {
    SCOPED_TRACE("float");
    expect_bound_values<float>(path);
  }
  {
    SCOPED_TRACE("double");
    expect_bound_values<double>(path);
  }
  {
    SCOPED_TRACE("uint16");
    expect_bound_values<std::uint16_t>(path);
  }
}

// Names each test after its type and arity, such as float16Arity3, so a failure tells the case at
// once and a filter can pick it.
INSTANTIATE_TEST_SUITE_P(Types, EveryTypeAndArity,
                         ::testing::Combine(::testing::ValuesIn(type_cases),
                                            ::testing::Values(1, 3, 4)),
                         [](const auto& info) {
                           return std::string(data_types::names[std::get<0>(info.param).type]) +
                                  "Arity" + std::to_string(std::get<1>(info.param));
                         });

// Facts of single conversions: stored bits in, caller value out.
struct float_fact {
  data_types::enum_t type;
  // The element's bits, held in the low bytes; a narrow type uses only the first of them.
  std::uint64_t stored;
  float expected;
};

TEST(ReadConverter, ConvertsStoredValuesIntoFloats) {
  const float inf = std::numeric_limits<float>::infinity();
  // Covers the edges of each conversion: largest finite, smallest subnormal, both infinities,
  // negative zero, rounding, and integers with the top bit set, which must be read as signed or
  // unsigned according to their type.
  const float_fact facts[] = {
      {data_types::float16, 0x3C00, 1.0f},
      {data_types::float16, 0x2E66, 0.0999755859375f},
      {data_types::float16, 0x7BFF, 65504.0f},
      {data_types::float16, 0x0001, std::ldexp(1.0f, -24)},  // smallest subnormal
      {data_types::float16, 0x8000, -0.0f},
      {data_types::float16, 0x7C00, inf},
      {data_types::float16, 0xFC00, -inf},
      {data_types::float64, 0x3FB999999999999A, 0.1f},  // 0.1 rounds to float's 0.1
      {data_types::int32, 16777217, 16777216.0f},       // 2^24 + 1: ties to even
      {data_types::int32, 0x80000000, -2147483648.0f},
      {data_types::int16, 0x8000, -32768.0f},
      {data_types::int8, 0xFF, -1.0f},
      {data_types::uint8, 0xFF, 255.0f},
      {data_types::uint16, 0xFFFF, 65535.0f},
  };
  for (const float_fact& fact : facts) {
    SCOPED_TRACE(std::string(data_types::names[fact.type]) + " " + std::to_string(fact.stored));
    unsigned char stored[9];  // odd address: records are packed
    // Lays the bits out lowest byte first, as the file does: 0x3C00 becomes 00 3C. The remaining
    // bytes are zero and are not part of a narrow element.
    for (int i = 0; i < 8; ++i) stored[1 + i] = static_cast<unsigned char>(fact.stored >> (8 * i));
    // Starts at a value that none of the facts expects, so a converter that writes nothing is
    // caught.
    float out = 12345.0f;
    const detail::read_converter convert = detail::get_read_converter<float>(fact.type);
    ASSERT_NE(convert, nullptr);
    convert(&out, stored + 1, 1);
    // The bits are compared because -0.0f == 0.0f would let a lost sign pass.
    EXPECT_EQ(bits_of(out), bits_of(fact.expected));
  }
}

TEST(ReadConverter, KeepsWideValuesAndNanPayloads) {
  unsigned char stored[8];
  zyk_test::bytes b(8);
  // 2^53 + 1 is the first whole number that a double cannot hold. It lies halfway between two
  // doubles, and the tie goes to the even one.
  zyk_test::put_le(b, 0, (std::uint64_t{1} << 53) + 1, 8);
  std::memcpy(stored, b.data(), 8);
  double wide = 0;
  detail::get_read_converter<double>(data_types::int64)(&wide, stored, 1);
  EXPECT_EQ(wide, 9007199254740992.0);  // 2^53 + 1 rounds to 2^53

  // Only the first four bytes are replaced, and byte 6 still holds 0x20 from the value before, so
  // a converter that read eight bytes would give another number. Reading the four as signed would
  // give -1.
  zyk_test::put_le(b, 0, 0xFFFFFFFFu, 4);
  detail::get_read_converter<double>(data_types::uint32)(&wide, b.data(), 1);
  EXPECT_EQ(wide, 4294967295.0);

  // A NaN with a 1 in its lowest bit. It must arrive bit for bit, and only the bits can show that,
  // since a NaN is unequal to itself.
  zyk_test::put_le(b, 0, 0x7FC00001u, 4);
  float payload = 0;
  detail::get_read_converter<float>(data_types::float32)(&payload, b.data(), 1);
  EXPECT_EQ(bits_of(payload), 0x7FC00001u);

  // 0xC8 is 200 unsigned. Extended as a signed byte it would be -56, which is 65480 in a uint16.
  zyk_test::put_le(b, 0, 0xC8, 1);
  std::uint16_t small = 0;
  detail::get_read_converter<std::uint16_t>(data_types::uint8)(&small, b.data(), 1);
  EXPECT_EQ(small, 200);
}

// Checks each pair both ways: a converter must exist where the table allows the pair and must be
// null where it does not. A new type or a changed rule therefore has to be made in the table too.
TEST(ReadConverter, ExistsExactlyForTheCompatiblePairs) {
  // The pointer only carries the element type into the lambda and is not read.
  zyk_test::for_each_element_type([](auto* element) {
    using T = std::remove_pointer_t<decltype(element)>;
    const data_types::enum_t caller = data_types::traits<T>::data_type();
    for (int code = 0; code < data_types::type_count; ++code) {
      const auto type = static_cast<data_types::enum_t>(code);
      SCOPED_TRACE(std::string(data_types::names[type]) + " into " + data_types::names[caller]);
      EXPECT_EQ(detail::get_read_converter<T>(type) != nullptr, zyk_test::compatible(caller, type));
    }
    // The codes just outside the range, one past the last type and -1, must give null and not an
    // entry beyond some table.
    EXPECT_EQ(detail::get_read_converter<T>(data_types::type_count), nullptr);
    EXPECT_EQ(detail::get_read_converter<T>(static_cast<data_types::enum_t>(-1)), nullptr);
  });
}

namespace {

// A file with one channel of each type, "c0" to "c10" by code, each written as stored.
fs::path write_one_channel_per_type(const fs::path& path) {
  const double zero[1] = {};  // the largest element type: any of them reads it as zero
  zyk_ofstream out;
  zyk_test::for_each_element_type([&](auto* element) {
    using T = std::remove_pointer_t<decltype(element)>;
    const data_types::enum_t type = data_types::traits<T>::data_type();
    out.bind("c" + std::to_string(type), reinterpret_cast<const T*>(zero), 1, type);
  });
  out.open(path.string());
  out.write_next_particle();
  out.close();
  return path;
}

}  // namespace

TEST(Binding, AcceptsExactlyTheCompatiblePairs) {
  const std::string file =
      write_one_channel_per_type(zyk_test::scratch_dir() / "one-per-type.zyk").string();
  zyk_test::for_each_element_type([&](auto* element) {
    using T = std::remove_pointer_t<decltype(element)>;
    const data_types::enum_t caller = data_types::traits<T>::data_type();
    // A fresh stream for each caller type, because a channel can be bound only once while a file
    // is open.
    zyk_ifstream in;
    in.open(file, road());
    // One slot per channel code, so the bindings that succeed do not write over each other.
    T values[data_types::type_count] = {};
    for (int code = 0; code < data_types::type_count; ++code) {
      const auto type = static_cast<data_types::enum_t>(code);
      SCOPED_TRACE(std::string(data_types::names[type]) + " into " + data_types::names[caller]);
      const std::string name = "c" + std::to_string(code);
      // A refused pair must name the file, the channel and both types, so the message is compared
      // whole and not just the kind of exception.
      const std::string expected = zyk_test::compatible(caller, type)
                                       ? "bound"
                                       : file + ": incompatible types for channel \"" + name +
                                             "\", cannot convert from type: \"" +
                                             data_types::names[type] + "\" to: \"" +
                                             data_types::names[caller] + "\"";
      std::string outcome = "bound";
      try {
        in.bind(name, &values[code], 1);
      } catch (const std::logic_error& e) {
        outcome = e.what();
      }
      EXPECT_EQ(outcome, expected);
    }
    // The refused bindings must leave the stream usable: the particle is still read into the slots
    // that were bound.
    ASSERT_TRUE(in.read_next_particle());
  });
}

// Every element type written into its own channel type by bind comes back unchanged through
// a bound variable of that type; a wider type takes the value.
TEST(ReadConverter, EveryElementTypeWrittenAndReadAsStored) {
  const fs::path path = zyk_test::scratch_dir() / "all.zyk";
  const std::int8_t i8[2] = {-128, 5};
  const std::int64_t i64[2] = {std::numeric_limits<std::int64_t>::min(), -6};
  // The largest uint64 shows a detour through double, which would round it up to 2^64 and lose the
  // value.
  const std::uint64_t u64[2] = {std::numeric_limits<std::uint64_t>::max(), 7};
  const std::uint32_t u32[2] = {4294967295u, 8};
  const Imath::half f16[2] = {Imath::half(-2.5f), Imath::half(65504.0f)};
  {
    zyk_ofstream out;
    out.bind("i8", i8, 2, data_types::int8);
    out.bind("i64", i64, 2, data_types::int64);
    out.bind("u64", u64, 2, data_types::uint64);
    out.bind("u32", u32, 2, data_types::uint32);
    out.bind("f16", f16, 2, data_types::float16);
    out.open(path.string());
    out.write_next_particle();
    out.close();
  }
  zyk_ifstream in;
  in.open(path.string(), road());
  std::int8_t r8[2];
  std::int64_t r64[2];
  std::uint64_t ru64[2];
  std::int64_t wide32[2];
  Imath::half r16[2];
  std::int16_t wide8[2];
  in.bind("i8", r8, 2);
  in.bind("i64", r64, 2);
  in.bind("u64", ru64, 2);
  in.bind("u32", wide32, 2);
  in.bind("f16", r16, 2);
  EXPECT_THROW(in.bind("i8", wide8, 2), std::logic_error);  // already bound
  ASSERT_TRUE(in.read_next_particle());
  EXPECT_TRUE(std::equal(r8, r8 + 2, i8));
  EXPECT_TRUE(std::equal(r64, r64 + 2, i64));
  EXPECT_TRUE(std::equal(ru64, ru64 + 2, u64));
  // All 32 bits set must arrive as 4294967295 in the wider signed type, not as -1.
  EXPECT_EQ(wide32[0], 4294967295);
  EXPECT_EQ(r16[0].bits(), f16[0].bits());
  EXPECT_EQ(r16[1].bits(), f16[1].bits());
  EXPECT_FALSE(in.read_next_particle());
}

// Checks what type the visitor is handed as well as the value, since callers write generic code
// against that type.
TEST(ElementAccess, VisitorGetsTheStoredTypeAndRefusesCodesOutsideTheTypes) {
  using namespace data_types;
  // The elements start at index 1, an odd offset, and the zero in front would change the result if
  // the wrong byte were read.
  const unsigned char bytes[9] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (int code = 0; code < type_count; ++code) {
    SCOPED_TRACE(names[code]);
    const auto type = static_cast<enum_t>(code);
    visit_element(type, bytes + 1, [type](auto value) {
      using stored = decltype(value);
      EXPECT_EQ(std::is_floating_point_v<stored>, detail::is_float(type));
      EXPECT_EQ(std::is_signed_v<stored>, detail::is_signed(type));
      // float16 comes as a float, every other type as itself.
      EXPECT_EQ(sizeof(stored), type == float16 ? sizeof(float) : sizes[type]);
    });
  }
  // All ones: -1 in the signed integers, the largest value in the unsigned ones.
  EXPECT_EQ(element_as_double(int8, bytes + 1), -1.0);
  EXPECT_EQ(element_as_double(int64, bytes + 1), -1.0);
  EXPECT_EQ(element_as_double(uint32, bytes + 1), 4294967295.0);
  EXPECT_EQ(element_as_double(uint64, bytes + 1), 18446744073709551616.0);  // rounds to 2^64
  // As a float16, 0xFFFF has all exponent bits set and a fraction that is not zero, which is a
  // NaN.
  EXPECT_TRUE(std::isnan(element_as_double(float16, bytes + 1)));

  // One past the last type code, and a negative one: both must be refused by an exception that
  // tells the code.
  for (const std::int32_t bad : {11, -1}) {
    try {
      element_as_double(static_cast<enum_t>(bad), bytes);
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), "Invalid data type code " + std::to_string(bad));
    }
  }
}

// -- damaged files --------------------------------------------------------------------------

// The base file: "Position" float32[3] at 0 and "ID" uint16[1] at 12 (R = 14, body at 156),
// three particles.
bytes base_file(const fs::path& dir) {
  // The table has two entries, so the body starts at 56 + 12 + 2 * 44 = 156, and a record is 12 +
  // 2 = 14 bytes. The damage cases rely on these numbers and on there being three particles, so a
  // change here changes many of their messages.
  const fs::path path = dir / "base.zyk";
  float position[3];
  std::uint16_t id;
  zyk_ofstream stream;
  stream.bind("Position", position, 3, data_types::float32);
  stream.bind("ID", &id, 1, data_types::uint16);
  stream.open(path.string());
  for (int i = 0; i < 3; ++i) {
    position[0] = position[1] = position[2] = static_cast<float>(i);
    id = static_cast<std::uint16_t>(i);
    stream.write_next_particle();
  }
  stream.close();
  return zyk_test::read_file(path);
}

// Where a read stopped and why. The stage separates what open() must notice from what shows only
// once the body is read.
struct outcome {
  std::string stage;  // "open", "read" or "none"
  std::string message;
};

// Opens and reads every record; tells where the first error came and what it said.
outcome read_whole(const fs::path& path, zyk_read_options options = {}) {
  // Catches only zyk_read_error, so any other exception ends the test as a failure instead of
  // passing for a message.
  zyk_ifstream in;
  try {
    in.open(path.string(), road(options));
  } catch (const zyk_read_error& e) {
    // An open that throws must leave the stream closed, whatever part of the header was at fault.
    EXPECT_FALSE(in.is_open());
    return {"open", e.what()};
  }
  try {
    // The checks after the last record run within this loop too: the call that would return null
    // is the one that throws for a bad checksum or extra data.
    while (in.read_next_record() != nullptr) {
    }
  } catch (const zyk_read_error& e) {
    return {"read", e.what()};
  }
  return {"none", ""};
}

// One way to spoil the base file, with the stage and message it must give. The message leaves out
// the path, which the test puts in front.
struct damage {
  const char* what;
  std::function<void(bytes&)> apply;
  const char* stage;
  const char* message;
};

// Negative values become their two's complement bytes, so -1 with width 4 writes FF FF FF FF.
void set(bytes& b, std::size_t at, std::int64_t value, int width) {
  zyk_test::put_le(b, at, static_cast<std::uint64_t>(value), width);
}

// Keeps the first size bytes. The size is captured by value because the lambda runs long after
// this call has returned.
std::function<void(bytes&)> cut_at(std::size_t size) {
  return [size](bytes& b) { b.resize(size); };
}

TEST(DamagedFiles, EachGivesOneMessageNamingTheFile) {
  const fs::path dir = zyk_test::scratch_dir();
  const bytes base = base_file(dir);
  // The undamaged file must read without an error first; otherwise the failures below would prove
  // nothing about the damage.
  ASSERT_EQ(read_whole(dir / "base.zyk").stage, "none");
  const std::size_t end = base.size();
  // Offsets used below: header length at 8, signature at 12, version at 44, particle count at 48,
  // reserved field at 56, channel count at 60, entry length at 64. The entries start at 68 and
  // 112, each with its type at +32, arity at +36 and offset at +40.
  const std::size_t body = 156;

  // Faults in the header or the table show at open, those in the body only while reading. Some
  // messages follow from the sizes. With ID's arity set to 2 a record is 16 bytes, so the 42 bytes
  // of the body make 2 records and 10 bytes. A count of 2^62 times 14 bytes does not fit in 64
  // bits and is refused before anything is read.
  const damage cases[] = {
      {"magic first byte", [](bytes& b) { b[0] = 0xC1; }, "open",
       "not a ZYK file (bad magic number)"},
      {"magic last byte", [](bytes& b) { b[7] = 0x0B; }, "open",
       "not a ZYK file (bad magic number)"},
      {"header length", [](bytes& b) { set(b, 8, 57, 4); }, "open",
       "unsupported header length 57 (expected 56)"},
      {"signature", [](bytes& b) { b[12] = 'c'; }, "open", "not a ZYK file (bad signature)"},
      {"signature padding", [](bytes& b) { b[43] = '!'; }, "open",
       "not a ZYK file (bad signature)"},
      {"version", [](bytes& b) { set(b, 44, 2, 4); }, "open", "unsupported version 2 (expected 1)"},
      {"count -1", [](bytes& b) { set(b, 48, -1, 8); }, "open",
       "file was not closed (particle count is -1)"},
      {"count -2", [](bytes& b) { set(b, 48, -2, 8); }, "open", "bad particle count -2"},
      {"count larger", [](bytes& b) { set(b, 48, 4, 8); }, "read",
       "body holds 3 records, header says 4"},
      {"count smaller", [](bytes& b) { set(b, 48, 2, 8); }, "read",
       "body holds more than 2 records, header says 2"},
      {"count zero", [](bytes& b) { set(b, 48, 0, 8); }, "read",
       "body holds more than 0 records, header says 0"},
      {"count overflows", [](bytes& b) { set(b, 48, std::int64_t{1} << 62, 8); }, "open",
       "particle count 4611686018427387904 is too large for records of 14 bytes"},
      {"reserved", [](bytes& b) { set(b, 56, 5, 4); }, "open", "bad reserved field 5 (expected 4)"},
      {"channel count negative", [](bytes& b) { set(b, 60, -1, 4); }, "open",
       "bad channel count -1"},
      {"channel count 2^31-1", [](bytes& b) { set(b, 60, 0x7FFFFFFF, 4); }, "open",
       "truncated channel table (2 of 2147483647 entries)"},
      {"channel count beyond the file", [](bytes& b) { set(b, 60, 65536, 4); }, "open",
       "truncated channel table (2 of 65536 entries)"},
      {"entry length", [](bytes& b) { set(b, 64, 40, 4); }, "open",
       "unsupported channel entry length 40 (expected 44)"},
      {"type 11", [](bytes& b) { set(b, 68 + 32, 11, 4); }, "open",
       "channel \"Position\": bad data type 11"},
      {"type -1", [](bytes& b) { set(b, 112 + 32, -1, 4); }, "open",
       "channel \"ID\": bad data type -1"},
      {"arity negative", [](bytes& b) { set(b, 112 + 36, -1, 4); }, "open",
       "channel \"ID\": bad arity -1"},
      {"arity larger", [](bytes& b) { set(b, 112 + 36, 2, 4); }, "read",
       "body holds 2 records and 10 bytes, header says 3"},
      {"arity 2^31-1: a record larger than the file could hold",
       [](bytes& b) { set(b, 112 + 36, 0x7FFFFFFF, 4); }, "read",
       "body holds 0 records and 42 bytes, header says 3"},
      {"offset of the first channel", [](bytes& b) { set(b, 68 + 40, 1, 4); }, "open",
       "channel \"Position\": offset 1, expected 0 (channels must follow each other)"},
      {"offset with a gap", [](bytes& b) { set(b, 112 + 40, 13, 4); }, "open",
       "channel \"ID\": offset 13, expected 12 (channels must follow each other)"},
      {"offset negative", [](bytes& b) { set(b, 112 + 40, -12, 4); }, "open",
       "channel \"ID\": offset -12, expected 12 (channels must follow each other)"},
      {"duplicate name", [](bytes& b) { std::memcpy(&b[112], "Position", 9); }, "open",
       "duplicate channel \"Position\""},
      {"unprintable name",
       [](bytes& b) {
         // The first letter of ID becomes a newline, which the message must show as an escape to
         // stay on one line. The bad type is there to provoke an error that quotes the name.
         b[112] = '\n';
         set(b, 112 + 32, 12, 4);
       },
       "open", "channel \"\\nD\": bad data type 12"},
      {"empty file", cut_at(0), "open", "truncated header (0 of 56 bytes)"},
      {"cut in the magic", cut_at(4), "open", "truncated header (4 of 56 bytes)"},
      {"cut after the magic", cut_at(8), "open", "truncated header (8 of 56 bytes)"},
      {"cut before the count", cut_at(48), "open", "truncated header (48 of 56 bytes)"},
      {"cut in the count", cut_at(55), "open", "truncated header (55 of 56 bytes)"},
      {"cut after the header", cut_at(56), "open",
       "truncated channel table (0 of 12 bytes of its prefix)"},
      {"cut in the prefix", cut_at(64), "open",
       "truncated channel table (8 of 12 bytes of its prefix)"},
      {"cut after the prefix", cut_at(68), "open", "truncated channel table (0 of 2 entries)"},
      {"cut after one entry", cut_at(112), "open", "truncated channel table (1 of 2 entries)"},
      {"cut in the last entry", cut_at(155), "open", "truncated channel table (1 of 2 entries)"},
      {"cut at the body", cut_at(body), "read", "no compressed body"},
      {"cut after the zlib header", cut_at(body + 2), "read",
       "truncated compressed body (0 of 3 records)"},
      {"cut before the checksum", cut_at(end - 4), "read",
       "truncated compressed body (no end of stream after the last record)"},
      {"cut in the checksum", cut_at(end - 1), "read",
       "truncated compressed body (no end of stream after the last record)"},
      {"checksum", [](bytes& b) { b.back() ^= 0x01; }, "read",
       "corrupt compressed body: incorrect data check"},
      {"zlib header", [](bytes& b) { b[156] = 0x79; }, "read",
       "corrupt compressed body: incorrect header check"},
      {"trailing byte", [](bytes& b) { b.push_back(0); }, "read",
       "data after the end of the compressed body"},
      {"second stream",
       [](bytes& b) {
         // A complete zlib stream holding one more record's worth of bytes. The reader must report
         // it and not carry on into it as a fourth record.
         const bytes more = zyk_test::zlib_compress(bytes(14, 0));
         b.insert(b.end(), more.begin(), more.end());
       },
       "read", "data after the end of the compressed body"},
  };

  const fs::path path = dir / "damaged.zyk";
  for (const damage& d : cases) {
    SCOPED_TRACE(d.what);
    // Each case starts from a new copy, so the damages do not add up.
    bytes file = base;
    d.apply(file);
    zyk_test::write_file(path, file);
    const outcome got = read_whole(path);
    EXPECT_EQ(got.stage, d.stage);
    EXPECT_EQ(got.message, path.string() + ": " + d.message);
  }
}

// An error met while reading must stay with the stream: a caller that ignores the first one must
// not take the next call's result for a normal end.
TEST(DamagedFiles, AfterAFailedReadEveryReadRepeatsTheError) {
  const fs::path dir = zyk_test::scratch_dir();
  bytes file = base_file(dir);
  file.push_back(0);
  const fs::path path = dir / "trailing.zyk";
  zyk_test::write_file(path, file);

  zyk_ifstream in;
  in.open(path.string(), road());
  char buffer[3 * 14];
  // The three records are whole and are handed over without an error. The extra byte is reported
  // by the next read.
  EXPECT_EQ(in.read_records(buffer, 3), 3u);
  const std::string message = path.string() + ": data after the end of the compressed body";
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      in.read_next_record();
      ADD_FAILURE() << "no error";
    } catch (const zyk_read_error& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
  // Opening another file clears the kept error and the old position.
  in.open((dir / "base.zyk").string(), road());  // the stream can be reused
  // Asking for more than is left returns what there was, 3 of 10, and then 0.
  EXPECT_EQ(in.skip_records(10), 3u);
  EXPECT_EQ(in.skip_records(10), 0u);
}

TEST(DamagedFiles, MissingFileOrFolderIsNamed) {
  const fs::path path = zyk_test::scratch_dir() / "missing.zyk";
  zyk_ifstream in;
  try {
    in.open(path.string(), road());
    ADD_FAILURE() << "no error";
  } catch (const zyk_read_error& e) {
    // The reason in brackets is the system's own error text, which lets a user tell a wrong path
    // from a damaged file.
    EXPECT_EQ(e.what(), path.string() + ": cannot open for reading (No such file or directory)");
  }
  EXPECT_FALSE(in.is_open());

  const fs::path folder = path.parent_path();
  try {
    in.open(folder.string(), road());
    ADD_FAILURE() << "no error";
  } catch (const zyk_read_error& e) {
#if defined(_WIN32)
    // Windows refuses to open a folder as a file.
    EXPECT_EQ(e.what(), folder.string() + ": cannot open for reading (Permission denied)");
#else
    // Here the folder opens like a file and only the first read fails, so the message speaks of
    // reading, not of opening.
    EXPECT_EQ(e.what(), folder.string() + ": read error (Is a directory)");
#endif
  }
  EXPECT_FALSE(in.is_open());
}

// -- unclosed files ---------------------------------------------------------------------------

TEST(UnclosedFiles, AreReadWhenAskedUpToWhereTheBodyStops) {
  const fs::path dir = zyk_test::scratch_dir();
  bytes file = base_file(dir);
  // All bits set in the 8-byte count at offset 48 is -1, the mark of a file that was not closed.
  zyk_test::put_le(file, 48, ~std::uint64_t{0}, 8);
  const fs::path path = dir / "unclosed.zyk";
  const zyk_read_options allow{true};

  struct cut_case {
    // How many bytes of the file to keep.
    std::size_t size;
    std::uint64_t records;
    bool stream_ended;  // the cut left the zlib stream whole
  } cuts[] = {{file.size(), 3, true}, {file.size() - 4, 3, false}, {156, 0, false}};
  // The whole file gives its records and a proper end. Without the last 4 bytes, the checksum, all
  // 3 records still come but the stream has not ended. Cut at 156 there is no body, which here
  // means 0 records and not an error.
  for (const cut_case& c : cuts) {
    SCOPED_TRACE(c.size);
    zyk_test::write_file(path, bytes(file.begin(), file.begin() + c.size));
    // The same bytes without the option must be refused, whatever their cut, because the count is
    // checked first.
    EXPECT_EQ(read_whole(path).message,
              path.string() + ": file was not closed (particle count is -1)");
    zyk_ifstream in;
    in.open(path.string(), road(allow));
    EXPECT_EQ(in.particle_count(), -1);
    EXPECT_EQ(read_all_records(in, 2).size(), c.records * 14);
    EXPECT_EQ(in.records_read(), c.records);
    EXPECT_EQ(in.stream_ended(), c.stream_ended);
  }

  // Allowing an unclosed file excuses a missing end, not bytes after one that is there.
  file.push_back(0);
  zyk_test::write_file(path, file);
  EXPECT_EQ(read_whole(path, allow).message,
            path.string() + ": data after the end of the compressed body");
}

TEST(UnclosedFiles, FileCopiedWhileItIsWrittenGivesItsFirstRecords) {
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path path = dir / "growing.zyk";
  const fs::path copy = dir / "copy.zyk";
  // Random values barely compress, so the writer's 512 KiB buffer reaches the file often.
  std::uint32_t state = 12345;
  // A fixed start makes each run produce the same numbers. The unsigned product wraps at 32 bits,
  // and the caller takes the upper half, since the low bits of such a sequence repeat soon.
  auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  std::vector<std::uint16_t> values(8);
  bytes written;
  {
    zyk_ofstream stream;
    stream.bind("Noise", values.data(), values.size(), data_types::uint16);
    stream.open(path.string());
    for (int i = 0; i < 200000; ++i) {
      for (std::uint16_t& v : values) v = static_cast<std::uint16_t>(next() >> 16);
      // Keeps the record as it lies in memory, which is how the file stores it on a little-endian
      // machine: eight values of two bytes, 16 in all.
      const auto* p = reinterpret_cast<const unsigned char*>(values.data());
      written.insert(written.end(), p, p + 16);
      stream.write_next_particle();
    }
    // The copy is taken while the stream is still open. After close the file would be complete and
    // the test would no longer cover a half-written one.
    fs::copy_file(path, copy);
  }

  zyk_ifstream in;
  in.open(copy.string(), road({true}));
  const bytes got = read_all_records(in, 1000);
  // The copy must hold some records but not all 3200000 bytes. If both were not checked, an empty
  // result or a finished file could pass the comparison below.
  EXPECT_GT(got.size(), 0u);
  EXPECT_LT(got.size(), written.size());
  EXPECT_EQ(got, bytes(written.begin(), written.begin() + got.size()));
}

// -- channel binding --------------------------------------------------------------------------

TEST(Binding, RefusesWhatTheFileCannotGive) {
  const fs::path path = zyk_test::scratch_dir() / "export.zyk";
  write_export_file(path, 2);
  const std::string file = path.string();
  zyk_ifstream in;
  float f[3];
  std::uint16_t id;
  double d;

  try {
    // Unlike the writer, the reader can bind only after open, since the channel names and types
    // come from the file.
    in.bind("Position", f, 3);
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "cannot bind channel \"Position\": no file is open");
  }

  in.open(file, road());
  try {
    in.bind("Mass", f, 1);
    ADD_FAILURE() << "no error";
  } catch (const std::out_of_range& e) {
    // A missing name has its own exception type, std::out_of_range. It is derived from
    // std::logic_error, so a caller who wants to treat it apart must catch it first.
    EXPECT_EQ(e.what(), file + ": there is no channel named \"Mass\"");
  }
  try {
    in.bind("Color", &id, 1);
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(e.what(), file +
                            ": incompatible types for channel \"Color\", cannot convert "
                            "from type: \"float16\" to: \"uint16\"");
  }
  try {
    // The type would do here, since a double channel can be read into floats. Only the arity is
    // wrong, and the message gives both numbers.
    in.bind("Density", f, 3);
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(e.what(), file + ": channel \"Density\" has arity 1, not 3");
  }
  // The refusal above must not have marked the channel as bound, or this valid binding would fail.
  in.bind("Density", &d, 1);
  try {
    in.bind("Density", &d, 1);
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(e.what(), file + ": channel \"Density\" is already bound");
  }
  in.bind("ID", &id, 1);
  ASSERT_TRUE(in.read_next_particle());
  ASSERT_TRUE(in.read_next_particle());
  // Two particles were read, so the variables hold particle 1: 1 * 0.001 and 1 * 37. The refused
  // bindings did not disturb them.
  EXPECT_EQ(d, 0.001);
  EXPECT_EQ(id, 37);
}

TEST(Binding, LongNamesCutToTheSameFieldAreRefused) {
  const fs::path path = zyk_test::scratch_dir() / "long.zyk";
  // The name field has 32 bytes, so the 33-character names lose their last letter, the only one
  // that differs, and both become the same 32 letters.
  const std::string stem(32, 'A');
  // Our writer refuses to make this table; another could.
  zyk_test::write_file(path, zyk_test::build_file({{stem + "x", data_types::float32, 1, 0},
                                                   {stem + "y", data_types::float32, 1, 4}},
                                                  0, {}));
  EXPECT_EQ(read_whole(path).message, path.string() + ": duplicate channel \"" + stem + "\"");
}

// -- what the writer can write, the reader reads ----------------------------------------------

TEST(WriterLayouts, ManyChannelsAndLongRecordsAreRead) {
  const fs::path dir = zyk_test::scratch_dir();
  struct layout_case {
    const char* what;
    std::uint64_t channels;
    std::uint64_t arity;
  } cases[] = {
      {"70000 channels", 70000, 1},
      {"a record of 1.2 MB", 1, 600000},
  };
  for (const layout_case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir / "layout.zyk";
    // One value per element of the record: 70000 * 1 * 2 bytes in the first case, 600000 * 2 in
    // the second. The size is fixed before binding because the stream keeps addresses inside this
    // vector.
    std::vector<std::uint16_t> values(c.channels * c.arity);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint16_t>(i * 7);
    {
      zyk_ofstream stream;
      for (std::uint64_t i = 0; i < c.channels; ++i) {
        stream.bind("c" + std::to_string(i), &values[i * c.arity], c.arity, data_types::uint16);
      }
      stream.open(path.string());
      stream.write_next_particle();
      // The second record differs from the first in each element, so reading the first one twice
      // would show.
      for (std::uint16_t& v : values) v = static_cast<std::uint16_t>(v + 1);
      stream.write_next_particle();
      stream.close();
    }
    zyk_ifstream in;
    in.open(path.string(), road());
    ASSERT_EQ(in.get_layout().num_channels(), c.channels);
    ASSERT_EQ(in.record_size(), 2 * values.size());
    // The last channel has the largest offset, which makes it the first to go wrong if offsets or
    // the table are cut short.
    const std::string last = "c" + std::to_string(c.channels - 1);
    std::vector<std::uint16_t> read(c.arity);
    in.bind(last, read.data(), c.arity);
    ASSERT_TRUE(in.read_next_particle());
    ASSERT_TRUE(in.read_next_particle());
    for (std::uint64_t j = 0; j < c.arity; ++j) {
      // The vector still holds the second record, the last one read, so it can serve as the
      // expected value directly.
      ASSERT_EQ(read[j], values[(c.channels - 1) * c.arity + j]) << j;
    }
    EXPECT_FALSE(in.read_next_particle());
  }
}

// -- how far the body is inflated -------------------------------------------------------------

TEST(BodyBeyondTheCount, IsReportedAtItsFirstByteWithoutInflatingTheRest) {
  // Two promised records of the base layout, then 4 MiB that barely compress.
  bytes raw(2 * 14, 0x11);
  std::uint32_t state = 99;
  for (int i = 0; i < (4 << 20); ++i) {
    state = state * 1664525u + 1013904223u;
    // Takes the top byte, the least regular part of the number. The data has to resist
    // compression, or the body would be too short for the measure below to tell anything.
    raw.push_back(static_cast<unsigned char>(state >> 24));
  }
  const bytes file = zyk_test::build_file(
      {{"Position", data_types::float32, 3, 0}, {"ID", data_types::uint16, 1, 12}}, 2, raw);
  // A stream in memory lets the test ask afterwards how far the reader got in it.
  std::istringstream stream(std::string(file.begin(), file.end()));
  zyk_ifstream in;
  in.open(stream, "bomb.zyk", road());
  EXPECT_EQ(in.skip_records(2), 2u);
  try {
    // Both promised records are already passed, so this call only checks the end, and one byte too
    // many is enough to decide.
    in.skip_to_end();
    ADD_FAILURE() << "no error";
  } catch (const zyk_read_error& e) {
    EXPECT_STREQ(e.what(), "bomb.zyk: body holds more than 2 records, header says 2");
  }
  // The reader takes compressed input 64 KiB at a time: it stopped within the first pieces.
  const auto taken =
      static_cast<std::uint64_t>(stream.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in));
  // The file is a little over 4 MiB, so an eighth is about 512 KiB, or eight pieces of 64 KiB. A
  // reader that inflated everything before reporting would be far beyond that.
  EXPECT_LT(taken, file.size() / 8);
}

// -- a caller's stream -----------------------------------------------------------------------

TEST(CallersStream, WithExceptionsEnabledAValidFileIsReadAndTheStreamKeepsItsMask) {
  const fs::path path = zyk_test::scratch_dir() / "export.zyk";
  write_export_file(path, 300);
  const bytes file = zyk_test::read_file(path);
  std::istringstream stream(std::string(file.begin(), file.end()));
  const auto mask = std::ios::badbit | std::ios::failbit | std::ios::eofbit;
  // With this mask the stream throws by itself at its end, which the reader meets in a valid file
  // too. That must not reach the caller as a failure.
  stream.exceptions(mask);

  zyk_ifstream in;
  in.open(stream, "caller.zyk", road());
  export_record record;
  record.bind_to(in);
  export_record written;
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(in.read_next_particle()) << i;
    fill(written, i);
    ASSERT_EQ(record.id, written.id) << i;
  }
  EXPECT_FALSE(in.read_next_particle());
  in.close();
  // The caller's settings are compared after close. The stream must also be left without an error
  // or end flag, so that the caller can go on using it.
  EXPECT_EQ(stream.exceptions(), mask);
  EXPECT_TRUE(stream.good());
}

// -- records of 0 bytes ----------------------------------------------------------------------

TEST(EmptyRecords, CountWithoutCostAndMustInflateToNothing) {
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path path = dir / "none.zyk";
  {
    zyk_ofstream stream;
    // Nothing is bound, so the table has no entries: the body starts at 56 + 12 = 68 and a
    // particle adds only to the count.
    stream.open(path.string());
    for (int i = 0; i < 5; ++i) stream.write_next_particle();
    stream.close();
  }
  bytes file = zyk_test::read_file(path);
  zyk_ifstream in;
  in.open(path.string(), road());
  EXPECT_EQ(in.record_size(), 0u);
  EXPECT_EQ(in.body_offset(), 68u);
  // A record without bytes must still give a pointer that is not null, because null means the end.
  EXPECT_NE(in.read_next_record(), nullptr);
  // One of the five was read, so 4 are left. With 0 bytes to copy, a null buffer is allowed.
  EXPECT_EQ(in.read_records(nullptr, 100), 4u);
  EXPECT_EQ(in.read_records(nullptr, 100), 0u);

  const std::uint64_t huge = std::uint64_t{1} << 62;
  // The same count is refused for records of 14 bytes, but times 0 bytes it cannot overflow.
  zyk_test::put_le(file, 48, huge, 8);
  zyk_test::write_file(path, file);
  in.open(path.string(), road());
  // The skip has to be worked out from the count, since stepping through 2^62 records one by one
  // would not finish.
  EXPECT_EQ(in.skip_records(std::numeric_limits<std::uint64_t>::max()), huge);
  EXPECT_EQ(in.skip_records(1), 0u);

  // Three bytes of body cannot belong to records of length 0, whatever the count says, so the
  // reader must report them.
  zyk_test::write_file(path, zyk_test::build_file({}, 5, bytes(3, 0)));
  EXPECT_EQ(read_whole(path).message,
            path.string() + ": body holds data, but records are 0 bytes long");
}

}  // namespace
