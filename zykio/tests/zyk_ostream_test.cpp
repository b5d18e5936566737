/*
 * Checks how zykio::zyk_ostream packs bound variables into particle records, using small derived
 * streams in place of a file. A test binds names to its own variables and calls
 * write_next_particle, which converts the current values into one packed record and passes it to
 * write_impl. capture_stream copies that record, so the tests can compare its bytes and offsets
 * with the layout. Refused binds are followed by a look at the layout or another write, to show
 * that the stream still works as before. The variables must outlive the writes, because the stream
 * keeps their addresses.
 */
#include <zykio/zyk_ostream.hpp>

#include <gtest/gtest.h>

#include <Imath/half.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "compatibility_table.hpp"
#include "zyk_export_record.hpp"

namespace {

namespace data_types = zykio::data_types;
using bytes = std::vector<unsigned char>;

/// A stream that keeps every record it is given.
class capture_stream : public zykio::zyk_ostream {
 public:
  std::vector<bytes> records;
  // Sticky: one misaligned record turns it false for the rest of the stream's life. It starts
  // true, so it says something only after a write.
  bool records_aligned = true;

  // Opens the base's layout to the tests, read-only; clear_layout is the one way they change it
  // directly.
  const zykio::zyk_layout& channels() const { return layout; }
  /// What the file stream's close does to the layout.
  void clear_layout() { layout.clear(); }

 private:
  // The record comes without a length, so its size is taken from the layout, which must still be
  // the one the record was packed by. The bytes are copied, so earlier records can be compared
  // after later writes.
  void write_impl(const char* record) override {
    records_aligned = records_aligned && reinterpret_cast<std::uintptr_t>(record) % 16 == 0;
    records.emplace_back(record, record + layout.size());
  }
};

/// Names the base's write_impl from inside a derived class, where it may be named.
struct slot_probe : zykio::zyk_ostream {
  // Static, so no slot_probe object is needed. As slot_probe does not override write_impl, the
  // result is a pointer to the base's member and holds the base's slot.
  static auto write_impl_member() { return &slot_probe::write_impl; }
};

// Copies the bytes out because packed fields can lie at offsets their type is not aligned for,
// such as a double at byte 2. There is no bounds check: offset + sizeof(T) must lie within the
// record.
template <class T>
T read_at(const bytes& record, std::uint64_t offset) {
  T value;
  std::memcpy(&value, record.data() + offset, sizeof value);
  return value;
}

// Tries to bind one element and returns the error text, or "bound". A successful call does change
// the stream. The exception's type is lost here, so tests that care about it add an EXPECT_THROW
// of their own.
template <class T>
std::string bind_message(capture_stream& stream, const std::string& name, const T* data,
                         data_types::enum_t type) {
  try {
    stream.bind(name, data, 1, type);
  } catch (const std::exception& error) {
    return error.what();
  }
  return "bound";
}

/// The export command's staging record with one particle's values; they give the bytes of
/// export_record below.
struct export_fields : zyk_test::export_record {
  export_fields() {
    const float given_position[3] = {1.0f, -2.5f, 0.1f};
    const float given_color[3] = {1.0f, 0.5f, 0.1f};
    // These are edge cases for float16. 2049 lies halfway between 2048 and 2050 and goes to the
    // even one, 0x6800; -0.0 keeps its sign as 0x8000; 65520 is halfway past the largest half,
    // 65504, and becomes infinity, 0x7C00.
    const float given_velocity[3] = {2049.0f, -0.0f, 65520.0f};
    std::copy(given_position, given_position + 3, position);
    std::copy(given_color, given_color + 3, color);
    std::copy(given_velocity, given_velocity + 3, velocity);
    density = 0.75;
    id = 0xBEEF;
  }
};

// The expected record, low byte first: 12 + 6 + 6 + 8 + 2 = 34 bytes with no padding. Inside this
// namespace the plain name means these bytes, not the type zyk_test::export_record.
const bytes export_record = {
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0xC0, 0xCD, 0xCC, 0xCC, 0x3D,  // Position
    0x00, 0x3C, 0x00, 0x38, 0x66, 0x2E,                                      // Color
    0x00, 0x68, 0x00, 0x80, 0x00, 0x7C,                                      // Velocity
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE8, 0x3F,                          // Density
    0xEF, 0xBE,                                                              // ID
};

TEST(ZykOstream, ExportChannelsTileA34ByteRecord) {
  capture_stream stream;
  const export_fields fields;
  fields.bind_to(stream);

  const zykio::zyk_layout& layout = stream.channels();
  // An ASSERT, because the loop below asks for five channels by index.
  ASSERT_EQ(layout.num_channels(), 5u);
  EXPECT_EQ(layout.size(), 34u);
  const char* names[] = {"Position", "Color", "Velocity", "Density", "ID"};
  // Running sums of the sizes before: 3 * 4 = 12, then 3 * 2 more gives 18, another 3 * 2 gives
  // 24, and 8 for the double gives 32. The last two bytes end the record at 34.
  const std::uint64_t offsets[] = {0, 12, 18, 24, 32};
  const std::uint64_t arities[] = {3, 3, 3, 1, 1};
  const data_types::enum_t types[] = {data_types::float32, data_types::float16, data_types::float16,
                                      data_types::float64, data_types::uint16};
  for (std::uint64_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(layout.get_channel_name(i), names[i]);
    EXPECT_EQ(layout.get_channel(names[i]).offset, offsets[i]);
    EXPECT_EQ(layout.get_channel(names[i]).arity, arities[i]);
    EXPECT_EQ(layout.get_channel(names[i]).type, types[i]);
  }

  stream.write_next_particle();
  ASSERT_EQ(stream.records.size(), 1u);
  EXPECT_EQ(stream.records[0], export_record);
  EXPECT_TRUE(stream.records_aligned);
}

// In the Itanium C++ ABI of GCC and Clang on x86, a pointer to a virtual member function
// holds 1 + the byte offset of the function's slot in the virtual table: 1 for the first slot,
// 17 when the two destructor entries came first.
TEST(ZykOstream, WriteImplHoldsTheFirstVirtualSlot) {
#if defined(__GXX_ABI_VERSION) && (defined(__x86_64__) || defined(__i386__))
  const auto member = slot_probe::write_impl_member();
  std::uintptr_t slot_field = 0;
  static_assert(sizeof member >= sizeof slot_field, "a member pointer starts with its slot");
  // The member pointer is wider than one word, as it also carries an adjustment of the object's
  // address. Only its leading word, the slot field, is copied.
  std::memcpy(&slot_field, &member, sizeof slot_field);
  EXPECT_EQ(slot_field, 1u);
#else
  GTEST_SKIP() << "the slot is read the way the Itanium C++ ABI lays it out on x86";
#endif
}

TEST(ZykOstream, VariablesAreReadAtEachWrite) {
  capture_stream stream;
  export_fields fields;
  fields.bind_to(stream);
  stream.write_next_particle();
  fields.position[1] = 7.0f;
  fields.id = 2;
  stream.write_next_particle();

  ASSERT_EQ(stream.records.size(), 2u);
  EXPECT_EQ(stream.records[0], export_record);
  EXPECT_EQ(read_at<float>(stream.records[1], 4), 7.0f);
  EXPECT_EQ(read_at<std::uint16_t>(stream.records[1], 32), 2);
  // Puts the original bytes back over the two changed fields, position[1] at 0 + 1 * 4 and id at
  // 32. If the whole record then equals the first one, the second write altered nothing else.
  bytes unchanged = stream.records[1];
  std::memcpy(unchanged.data() + 4, export_record.data() + 4, 4);
  std::memcpy(unchanged.data() + 32, export_record.data() + 32, 2);
  EXPECT_EQ(unchanged, export_record);
}

TEST(ZykOstream, BindingANameTwiceIsRefusedAndChangesNothing) {
  capture_stream stream;
  const float position[3] = {1.0f, 2.0f, 3.0f};
  const double other = 4.0;
  stream.bind("Position", position, 3, data_types::float32);

  EXPECT_EQ(bind_message(stream, "Position", &other, data_types::float64),
            "Channel \"Position\" is already bound");
  // bind_message would accept any standard exception with the right text, so the type is checked
  // separately.
  EXPECT_THROW(stream.bind("Position", &other, 1, data_types::float64), std::logic_error);
  // The name check comes first, even before the type code is looked at.
  EXPECT_EQ(bind_message(stream, "Position", &other, static_cast<data_types::enum_t>(42)),
            "Channel \"Position\" is already bound");

  EXPECT_EQ(stream.channels().num_channels(), 1u);
  EXPECT_EQ(stream.channels().size(), 12u);
  // The write shows that the first binding is still the live one: its third float is at byte 8,
  // and the record is 12 bytes long, without the refused double.
  stream.write_next_particle();
  EXPECT_EQ(read_at<float>(stream.records.at(0), 8), 3.0f);
  EXPECT_EQ(stream.records.at(0).size(), 12u);
}

TEST(ZykOstream, NamesThatAFileWouldStoreAlikeAreRefused) {
  // Exactly as long as a stored name, so whatever follows it is cut off: stem + "x" and stem + "y"
  // become the same 32 bytes.
  const std::string stem(32, 'A');
  // One byte shorter, so the appended letter is the 32nd byte and is kept. These two names differ
  // in the file and both must bind.
  const std::string short_stem(31, 'B');
  struct name_case {
    std::string first;
    std::string second;
    bool refused;
    std::string message;  ///< names as the message shows them, and what both are stored as
  } cases[] = {
      {stem + "x", stem + "y", true,
       "\"" + stem + "y\" and channel \"" + stem + "x\" have the same stored name \"" + stem},
      {stem, stem + "tail", true,
       "\"" + stem + "tail\" and channel \"" + stem + "\" have the same stored name \"" + stem},
      {"ab", std::string("ab\0c", 4), true,
       "\"ab\\x00c\" and channel \"ab\" have the same stored name \"ab"},
      {std::string("\0x", 2), "", true, "\"\" and channel \"\\x00x\" have the same stored name \""},
      {short_stem + "x", short_stem + "y", false, ""},
      {stem, stem.substr(1), false, ""},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.second);
    capture_stream stream;
    const float first = 1.0f, second = 2.0f;
    stream.bind(c.first, &first, 1, data_types::float32);
    if (!c.refused) {
      EXPECT_EQ(bind_message(stream, c.second, &second, data_types::float32), "bound");
      EXPECT_EQ(stream.channels().num_channels(), 2u);
      continue;
    }
    // The same bind is refused twice, first for the type and then for the text. The second message
    // can only match if the first refusal left the layout alone.
    EXPECT_THROW(stream.bind(c.second, &second, 1, data_types::float32), std::logic_error);
    // The table's message ends inside the last quoted name; the closing quote is added here with
    // the common ending.
    EXPECT_EQ(bind_message(stream, c.second, &second, data_types::float32),
              "Channel " + c.message + "\" (a name keeps its first 32 bytes, up to a zero byte)");
    EXPECT_EQ(stream.channels().num_channels(), 1u);
    stream.write_next_particle();
    EXPECT_EQ(stream.records.at(0).size(), 4u);
  }
}

// Arity and offset are signed 32-bit fields of the channel table, and the record size is the
// offset of a further channel, so each must stay at most 2^31 - 1.
TEST(ZykOstream, ChannelsTheTableCannotStoreAreRefusedBeforeAnythingIsAllocated) {
  // The first arities would slip past careless arithmetic: 2^63 * 2 wraps to 0 in 64 bits, and
  // 2^32 cut to 32 bits is 0. The later cases pass the arity limit and fail on the total: (2^29 -
  // 8) * 4 + 34 = 2147483650, three bytes over 2147483647.
  struct size_case {
    const char* what;
    data_types::enum_t type;
    std::uint64_t arity;
    std::string message;
  } cases[] = {
      {"arity 2^63 of float16", data_types::float16, std::uint64_t{1} << 63,
       "has arity 9223372036854775808; a channel holds at most 2147483647 elements"},
      {"arity 2^64 - 1", data_types::float32, ~std::uint64_t{0},
       "has arity 18446744073709551615; a channel holds at most 2147483647 elements"},
      {"arity 2^32", data_types::float32, std::uint64_t{1} << 32,
       "has arity 4294967296; a channel holds at most 2147483647 elements"},
      {"arity 2^31", data_types::float64, std::uint64_t{1} << 31,
       "has arity 2147483648; a channel holds at most 2147483647 elements"},
      {"largest arity, 4-byte elements", data_types::float32, 0x7FFFFFFF,
       "makes records of 8589934622 bytes; a record holds at most 2147483647"},
      {"2 GiB channel after 34 bytes", data_types::float64, std::uint64_t{1} << 28,
       "makes records of 2147483682 bytes; a record holds at most 2147483647"},
      {"3 bytes too many", data_types::float32, (std::uint64_t{1} << 29) - 8,
       "makes records of 2147483650 bytes; a record holds at most 2147483647"},
  };
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.what);
    capture_stream stream;
    const export_fields fields;
    fields.bind_to(stream);
    const std::string expected = "Channel \"Huge\" " + c.message;
    try {
      // The source is chosen to suit the channel type, so the size is the only reason to refuse.
      // It has far fewer elements than the arity claims, so bind must not read through it.
      if (c.type == data_types::float64) {
        stream.bind("Huge", &fields.density, c.arity, c.type);
      } else {
        stream.bind("Huge", fields.position, c.arity, c.type);
      }
      ADD_FAILURE() << "bound";
    } catch (const std::logic_error& e) {
      // Allocating first could raise std::bad_alloc, which is not a std::logic_error and would
      // escape this handler and fail the test.
      EXPECT_EQ(e.what(), expected);
    }
    EXPECT_EQ(stream.channels().num_channels(), 5u);
    EXPECT_EQ(stream.channels().size(), 34u);
    stream.write_next_particle();
    EXPECT_EQ(stream.records.at(0), export_record);
  }
}

TEST(ZykOstream, BindAcceptsExactlyTheCompatiblePairs) {
  // Only the pointer's type is used, to name the element type T; it is never dereferenced.
  zyk_test::for_each_element_type([](auto* element) {
    using T = std::remove_pointer_t<decltype(element)>;
    const data_types::enum_t source = data_types::traits<T>::data_type();
    for (int code = 0; code < data_types::type_count; ++code) {
      const auto type = static_cast<data_types::enum_t>(code);
      SCOPED_TRACE(std::string(data_types::names[source]) + " into " + data_types::names[type]);
      // The channel's type goes first and the variable's type second, the reverse of the order in
      // the message.
      const bool accepted = zyk_test::compatible(type, source);
      const std::string expected =
          accepted ? "bound"
                   : std::string(
                         "Incompatible types for channel \"Position\", cannot convert "
                         "from type: \"") +
                         data_types::names[source] + "\"to: \"" + data_types::names[type] + "\"";
      // A fresh stream for each pair, since an accepted bind would make the next one fail on its
      // name.
      capture_stream stream;
      const T value{};
      EXPECT_EQ(bind_message(stream, "Position", &value, type), expected);
      EXPECT_EQ(stream.channels().num_channels(), accepted ? 1u : 0u);
    }
  });
}

// Every element type binds into its own channel type and lands in the record as stored.
TEST(ZykOstream, EveryElementTypeBindsIntoItsOwnTypeUnchanged) {
  capture_stream stream;
  const std::int16_t i16[2] = {-2, 32767};
  const std::int32_t i32[2] = {-3, 2147483647};
  const std::int64_t i64[2] = {-4, std::numeric_limits<std::int64_t>::min()};
  const Imath::half f16[2] = {Imath::half(1.5f), Imath::half(-0.0f)};
  // -1e-40f is a subnormal float, which arithmetic in a flush-to-zero mode could turn into zero.
  // Here its bits must arrive unchanged.
  const float f32[2] = {0.1f, -1e-40f};
  const double f64[2] = {0.2, -1e300};
  const std::uint16_t u16[2] = {65535, 1};
  const std::uint32_t u32[2] = {4294967295u, 2};
  const std::uint64_t u64[2] = {std::numeric_limits<std::uint64_t>::max(), 3};
  const std::int8_t i8[2] = {-128, 127};
  const std::uint8_t u8[2] = {255, 9};
  // An uint8 channel first puts every later element at an odd offset.
  stream.bind("u8", u8, 2, data_types::uint8);
  stream.bind("i16", i16, 2, data_types::int16);
  stream.bind("i32", i32, 2, data_types::int32);
  stream.bind("i64", i64, 2, data_types::int64);
  stream.bind("f16", f16, 2, data_types::float16);
  stream.bind("f32", f32, 2, data_types::float32);
  stream.bind("f64", f64, 2, data_types::float64);
  stream.bind("u16", u16, 2, data_types::uint16);
  stream.bind("u32", u32, 2, data_types::uint32);
  stream.bind("u64", u64, 2, data_types::uint64);
  stream.bind("i8", i8, 2, data_types::int8);
  stream.write_next_particle();

  bytes expected;
  // Builds the expected record from the raw bytes of the arrays. The calls below must follow the
  // order of the binds, because that order sets the offsets. Comparing bytes also tells -0.0 from
  // 0.0.
  auto append = [&expected](const void* data, std::size_t size) {
    const auto* b = static_cast<const unsigned char*>(data);
    expected.insert(expected.end(), b, b + size);
  };
  append(u8, sizeof u8);
  append(i16, sizeof i16);
  append(i32, sizeof i32);
  append(i64, sizeof i64);
  append(f16, sizeof f16);
  append(f32, sizeof f32);
  append(f64, sizeof f64);
  append(u16, sizeof u16);
  append(u32, sizeof u32);
  append(u64, sizeof u64);
  append(i8, sizeof i8);
  ASSERT_EQ(stream.records.size(), 1u);
  EXPECT_EQ(stream.records[0], expected);
  // Two uint8 elements fill bytes 0 and 1, so i16 starts at 2; i32 then follows at 6 and i64 at
  // 14, without padding.
  EXPECT_EQ(stream.channels().get_channel("i16").offset, 2u);
}

// The compatibility rule decides for the new element types as for the first three, and the
// accepted pairs convert by value.
TEST(ZykOstream, NewElementTypesFollowTheCompatibilityRule) {
  const std::int8_t minus_one = -1;
  const std::uint64_t big = std::uint64_t{1} << 63;
  const Imath::half three_halves(1.5f);
  // 2^53 + 1 has no exact double. It lies halfway between 2^53 and 2^53 + 2, and the even
  // neighbour is 2^53.
  const std::int64_t large = (std::int64_t{1} << 53) + 1;
  const std::uint32_t u32 = 4000000000u;
  struct fact {
    std::string expected;  // "bound" or the message
    std::string got;
  };
  capture_stream stream;
  const std::string incompatible =
      "Incompatible types for channel \"Position\", cannot convert "
      "from type: \"";
  // The entries are evaluated from top to bottom on one stream. The four refused binds must leave
  // the name "Position" free, or the last one could not succeed.
  const fact facts[] = {
      {incompatible + "int8\"to: \"uint8\"",
       bind_message(stream, "Position", &minus_one, data_types::uint8)},
      {incompatible + "uint64\"to: \"int64\"",
       bind_message(stream, "Position", &big, data_types::int64)},
      {incompatible + "float16\"to: \"int16\"",
       bind_message(stream, "Position", &three_halves, data_types::int16)},
      {incompatible + "uint32\"to: \"int32\"",
       bind_message(stream, "Position", &u32, data_types::int32)},
      {"bound", bind_message(stream, "Position", &minus_one, data_types::int16)},
  };
  for (const fact& f : facts) EXPECT_EQ(f.got, f.expected);
  EXPECT_EQ(stream.channels().num_channels(), 1u);

  // Position holds two bytes as int16, so these four 8-byte channels start at 2, 10, 18 and 26.
  stream.bind("Half", &three_halves, 1, data_types::float64);
  stream.bind("Large", &large, 1, data_types::float64);
  stream.bind("Wide", &u32, 1, data_types::int64);
  stream.bind("Big", &big, 1, data_types::uint64);
  stream.write_next_particle();
  const bytes& record = stream.records.at(0);
  EXPECT_EQ(read_at<std::int16_t>(record, 0), -1);  // sign-extended
  EXPECT_EQ(read_at<double>(record, 2), 1.5);
  EXPECT_EQ(read_at<double>(record, 10), 9007199254740992.0);  // rounded to nearest even
  // 4000000000 is above the int32 maximum; a conversion that passed through int32 would give a
  // negative number.
  EXPECT_EQ(read_at<std::int64_t>(record, 18), 4000000000);
  EXPECT_EQ(read_at<std::uint64_t>(record, 26), big);
}

TEST(ZykOstream, IncompatibleBindIsALogicErrorAndTheNextBindTakesItsPlace) {
  capture_stream stream;
  const float position[3] = {1.0f, 2.0f, 3.0f};
  const std::uint16_t id = 9;
  stream.bind("Position", position, 3, data_types::float32);
  EXPECT_THROW(stream.bind("Color", position, 3, data_types::int32), std::logic_error);
  EXPECT_THROW(stream.bind("ID", &id, 1, data_types::int16), std::logic_error);
  // The name "ID" was refused just above with int16 and must be free again. Its offset of 12 shows
  // that neither refused channel left bytes behind Position.
  stream.bind("ID", &id, 1, data_types::uint32);

  EXPECT_EQ(stream.channels().num_channels(), 2u);
  EXPECT_EQ(stream.channels().get_channel("ID").offset, 12u);
  EXPECT_FALSE(stream.channels().has_channel("Color"));
  stream.write_next_particle();
  EXPECT_EQ(read_at<std::uint32_t>(stream.records.at(0), 12), 9u);
}

TEST(ZykOstream, TypeCodeOutsideTheTypesIsRefusedAndChangesNothing) {
  capture_stream stream;
  export_fields fields;
  fields.bind_to(stream);
  for (const std::int32_t value : {11, 12, -1, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(value);
    const auto type = static_cast<data_types::enum_t>(value);
    const std::string expected =
        "Invalid data type code " + std::to_string(value) + " for channel \"Extra\"";
    EXPECT_THROW(stream.bind("Extra", fields.position, 3, type), std::invalid_argument);
    // The same bad code is tried with float, double and uint16 sources, so the refusal does not
    // hang on the variable's type.
    EXPECT_EQ(bind_message(stream, "Extra", fields.position, type), expected);
    EXPECT_EQ(bind_message(stream, "Extra", &fields.density, type), expected);
    EXPECT_EQ(bind_message(stream, "Extra", &fields.id, type), expected);
  }
  EXPECT_EQ(stream.channels().num_channels(), 5u);
  EXPECT_EQ(stream.channels().size(), 34u);
  stream.write_next_particle();
  ASSERT_EQ(stream.records.size(), 1u);
  EXPECT_EQ(stream.records[0], export_record);
}

TEST(ZykOstream, DoubleMayFeedAHalfChannel) {
  capture_stream stream;
  // Halves near 1 are 2^-10 apart, so this value is just above a midpoint, and rounding it once
  // would give 0x3C01. Rounding to float first drops the 2^-30, and the remaining exact tie goes
  // to the even 0x3C00. The expected result is that of the path through float.
  const double value = 1.0 + 0x1p-11 + 0x1p-30;
  stream.bind("Value", &value, 1, data_types::float16);
  stream.write_next_particle();
  EXPECT_EQ(read_at<std::uint16_t>(stream.records.at(0), 0), 0x3C00);
}

TEST(ZykOstream, ArityZeroIsAListedChannelOfNoBytes) {
  capture_stream stream;
  // The 5.0 must never show up in a record. The empty channel is counted but takes no room, so ID
  // also starts at offset 0.
  const float nothing[1] = {5.0f};
  const std::uint16_t id = 3;
  stream.bind("Empty", nothing, 0, data_types::float16);
  stream.bind("ID", &id, 1, data_types::uint16);
  EXPECT_EQ(stream.channels().num_channels(), 2u);
  EXPECT_EQ(stream.channels().get_channel("ID").offset, 0u);
  stream.write_next_particle();
  EXPECT_EQ(stream.records.at(0), (bytes{0x03, 0x00}));
}

// write_impl is still called once per particle when nothing is bound, with a record of zero bytes.
TEST(ZykOstream, NoBindingsWritesEmptyRecords) {
  capture_stream stream;
  stream.write_next_particle();
  stream.write_next_particle();
  ASSERT_EQ(stream.records.size(), 2u);
  EXPECT_TRUE(stream.records[0].empty());
  EXPECT_TRUE(stream.records[1].empty());
}

TEST(ZykOstream, RecordsAroundTheStackCapacityAreWrittenWhole) {
  const std::size_t capacity = zykio::zyk_ostream::stack_record_capacity;
  // Sizes just below, at and just above the capacity, and one far beyond it. The elements have two
  // bytes, so two is the smallest step in size.
  for (const std::size_t record_size : {capacity - 2, capacity, capacity + 2, 10 * capacity}) {
    SCOPED_TRACE(record_size);
    std::vector<std::uint16_t> values(record_size / 2);
    for (std::size_t i = 0; i < values.size(); ++i)
      values[i] = static_cast<std::uint16_t>(i * 7 + 1);
    capture_stream stream;
    stream.bind("Values", values.data(), values.size(), data_types::uint16);
    stream.write_next_particle();
    // Changes only the last element, so a second record that was cut short or kept old bytes at
    // its end would be noticed.
    values.back() = 0xFFFF;
    stream.write_next_particle();
    ASSERT_EQ(stream.records.size(), 2u);
    // values now holds what the second write saw. The first record differs from it only in the
    // last element, whose old value is worked out again from the fill formula.
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::uint16_t first =
          i + 1 == values.size() ? static_cast<std::uint16_t>(i * 7 + 1) : values[i];
      ASSERT_EQ(read_at<std::uint16_t>(stream.records[0], 2 * i), first) << i;
      ASSERT_EQ(read_at<std::uint16_t>(stream.records[1], 2 * i), values[i]) << i;
    }
    EXPECT_TRUE(stream.records_aligned);
  }
}

TEST(ZykOstream, ARecordOfThousandsOfChannelsIsWrittenCorrectly) {
  constexpr std::size_t channel_count = 3000;
  // Storage is sized before binding: the stream keeps these addresses.
  std::vector<float> floats(channel_count * 3);
  std::vector<double> doubles(channel_count);
  std::vector<std::uint16_t> shorts(channel_count);
  // Whole numbers from -1000 to 999, which float16 holds exactly, so the halves can be compared
  // without a tolerance.
  for (std::size_t i = 0; i < floats.size(); ++i) floats[i] = static_cast<float>(i % 2000) - 1000;
  for (std::size_t i = 0; i < channel_count; ++i) {
    doubles[i] = static_cast<double>(i) + 0.5;
    // Runs from 60000 to 62999: within uint16 but above 32767, so widening with a sign would show
    // in the uint32 channel.
    shorts[i] = static_cast<std::uint16_t>(60000 + i);
  }

  capture_stream stream;
  std::uint64_t expected_offset = 0;
  for (std::size_t i = 0; i < channel_count; ++i) {
    const std::string name = "c" + std::to_string(i);
    switch (i % 4) {
      case 0:
        stream.bind(name, &floats[3 * i], 3, data_types::float32);
        break;
      case 1:
        stream.bind(name, &floats[3 * i], 3, data_types::float16);
        break;
      case 2:
        stream.bind(name, &doubles[i], 1, data_types::float64);
        break;
      default:
        stream.bind(name, &shorts[i], 1, data_types::uint32);
        break;
    }
    ASSERT_EQ(stream.channels().get_channel(name).offset, expected_offset);
    // The packed sizes of the four kinds: 3 floats, 3 halves, a double and a uint32. Four channels
    // add 30 bytes, so 3000 channels make a record of 22500.
    expected_offset += (i % 4 == 0) ? 12 : (i % 4 == 1) ? 6 : (i % 4 == 2) ? 8 : 4;
  }
  ASSERT_EQ(stream.channels().size(), expected_offset);
  stream.write_next_particle();
  ASSERT_EQ(stream.records.size(), 1u);
  const bytes& record = stream.records[0];
  ASSERT_EQ(record.size(), expected_offset);

  for (std::size_t i = 0; i < channel_count; ++i) {
    SCOPED_TRACE(i);
    const std::uint64_t offset = stream.channels().get_channel("c" + std::to_string(i)).offset;
    // The second half of the condition skips the loop for the kinds with a single element, which
    // are checked below.
    for (std::size_t k = 0; k < 3 && i % 4 < 2; ++k) {
      const float expected = floats[3 * i + k];
      if (i % 4 == 0) {
        ASSERT_EQ(read_at<float>(record, offset + 4 * k), expected);
      } else {
        const Imath::half stored(Imath::half::FromBits,
                                 read_at<std::uint16_t>(record, offset + 2 * k));
        ASSERT_EQ(static_cast<float>(stored), expected);  // whole numbers below 2048 are exact
      }
    }
    if (i % 4 == 2) {
      ASSERT_EQ(read_at<double>(record, offset), doubles[i]);
    }
    if (i % 4 == 3) {
      ASSERT_EQ(read_at<std::uint32_t>(record, offset), shorts[i]);
    }
  }
}

TEST(ZykOstream, WriteAfterTheLayoutIsClearedIsRefused) {
  capture_stream stream;
  const export_fields fields;
  fields.bind_to(stream);
  stream.write_next_particle();
  stream.clear_layout();

  EXPECT_THROW(stream.write_next_particle(), std::logic_error);
  // The refusal comes before write_impl is reached, so no second record is captured.
  EXPECT_EQ(stream.records.size(), 1u);

  // Binding again after the clear does not bring the old bindings back into line.
  const float more[3] = {1.0f, 2.0f, 3.0f};
  // The layout now lists a single channel of 12 bytes, yet writing must stay refused: five
  // variables were bound before the clear.
  stream.bind("More", more, 3, data_types::float32);
  EXPECT_THROW(stream.write_next_particle(), std::logic_error);
  EXPECT_EQ(stream.records.size(), 1u);
}

class failing_stream : public zykio::zyk_ostream {
 private:
  void write_impl(const char*) override { throw std::runtime_error("sink failed"); }
};

// No bind is needed, since a stream without channels still calls write_impl. The error must arrive
// with its own type and text, not wrapped or replaced.
TEST(ZykOstream, ExceptionsFromWriteImplPassThrough) {
  failing_stream stream;
  try {
    stream.write_next_particle();
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "sink failed");
  }
}

}  // namespace
