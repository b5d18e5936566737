/*
 * Checks the element converters one value at a time through zyk_converter, and in blocks through
 * the functions that get_write_converter selects by channel type code. Expected results come from
 * constants worked out by hand or from slow reference functions here that share no code with the
 * converters. The half tests rest on one table of decoded half values, which serves both the
 * rounding reference and the generators of difficult inputs. The integer tests do the same with a
 * long double reference. The last tests look at memory: they surround the output with a guard byte
 * to show which bytes a converter touched.
 */
#include <zykio/zyk_converter.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace data_types = zykio::data_types;
using Imath::half;
using zykio::detail::get_write_converter;
using zykio::detail::write_converter;
using zykio::detail::zyk_converter;

// Output buffers are filled with this before a call. A byte outside the target that no longer
// holds it was overwritten.
constexpr unsigned char guard = 0xA5;

// Copies only the first sizeof(T) bytes of the 64-bit argument. For a float on a little-endian
// machine those are the low 32 bits, so 0x3F800000 gives 1.0f.
template <class T>
T from_bits(std::uint64_t bits) {
  T value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Comparing bits rather than values tells -0.0f from 0.0f and lets NaNs be compared, since a NaN
// is unequal even to itself.
std::uint32_t bits_of(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::uint64_t bits_of(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

/// The converter of the pair, applied to one element.
template <class D, class S>
D convert(S value) {
  D result;
  // The arguments are destination, source and element count. The result starts uninitialised, so
  // it is defined only because the converter writes all of it.
  zyk_converter<D, S>::apply(&result, &value, 1);
  return result;
}

// The half is stored straight into a 16-bit integer, so the tests see the exact pattern the
// converter wrote without going through the half type.
template <class S>
std::uint16_t to_half_bits(S value) {
  std::uint16_t bits;
  zyk_converter<half, S>::apply(&bits, &value, 1);
  return bits;
}

// ---- An independent float -> binary16 reference: nearest half value, ties to even ----

/// Value of a finite half bit pattern, decoded by hand.
double decode_half(std::uint16_t bits) {
  // Only finite patterns are valid here: exponent field 31 is not treated specially, so 0x7C00
  // would come out as 65536 instead of infinity.
  const int exponent = (bits >> 10) & 0x1F;
  const int mantissa = bits & 0x3FF;
  // Field 0 means a subnormal, a plain multiple of 2^-24. Otherwise the hidden bit adds 1024 to
  // the mantissa: 0x3C00 has exponent 15 and mantissa 0, giving 1024 * 2^-10 = 1.
  const double magnitude =
      exponent == 0 ? std::ldexp(mantissa, -24) : std::ldexp(1024 + mantissa, exponent - 25);
  return (bits & 0x8000) != 0 ? -magnitude : magnitude;
}

/// The positive finite halves in increasing order (index = bit pattern), then 65536, the
/// value one step past the largest finite half, whose pattern 0x7C00 is infinity.
const std::vector<double>& positive_half_values() {
  // Built once, on first use, because the reference searches it for each value checked. It must
  // stay in increasing order for the binary search, and index must equal bit pattern because the
  // reference returns the index as its result.
  static const std::vector<double> values = [] {
    std::vector<double> v;
    for (std::uint32_t bits = 0; bits < 0x7C00; ++bits) {
      v.push_back(decode_half(static_cast<std::uint16_t>(bits)));
    }
    // Gives 65504, the largest finite half, an upper neighbour. The rounding boundary then falls
    // at (65504 + 65536) / 2 = 65520 with no special case, and index 0x7C00 is already the pattern
    // of infinity.
    v.push_back(65536.0);
    return v;
  }();
  return values;
}

bool is_half_nan(std::uint16_t bits) {
  return (bits & 0x7C00) == 0x7C00 && (bits & 0x3FF) != 0;
}

std::uint16_t reference_half_bits(float value) {
  // signbit also sees the sign of -0.0 and of NaNs, which a comparison with zero would miss.
  const std::uint16_t sign = std::signbit(value) ? 0x8000 : 0;
  // NaN has to leave before the search, because every ordering comparison with it is false and the
  // search would run to the end of the table.
  if (std::isnan(value)) return sign | 0x7E00;
  const double magnitude = std::fabs(static_cast<double>(value));
  const std::vector<double>& values = positive_half_values();
  // Besides giving infinity, this return guarantees that the entry at below + 1 exists for
  // everything that follows.
  if (magnitude >= values.back()) return sign | 0x7C00;
  // upper_bound finds the first entry greater than the magnitude, so the one before it is the last
  // entry not greater. The table starts at 0, so there is always such an entry and the subtraction
  // cannot wrap.
  const std::size_t below =
      static_cast<std::size_t>(std::upper_bound(values.begin(), values.end(), magnitude) -
                               values.begin()) -
      1;
  if (values[below] == magnitude) return sign | static_cast<std::uint16_t>(below);
  // Nearer neighbour; 2m against the neighbours' sum is exact in double.
  const double twice = 2 * magnitude;
  const double sum = values[below] + values[below + 1];
  std::size_t nearest = twice < sum ? below : below + 1;
  // On a tie the even pattern wins. 2049 lies midway between 2048 (0x6800) and 2050 (0x6801) and
  // goes down to 0x6800; 2051 lies between 0x6801 and 0x6802 and goes up to 0x6802.
  if (twice == sum) nearest = (below % 2 == 0) ? below : below + 1;
  return sign | static_cast<std::uint16_t>(nearest);
}

/// Checks one float -> half conversion against the reference (and the compiler's _Float16).
void expect_half_of(float value) {
  const std::uint16_t actual = to_half_bits(value);
  const std::uint16_t expected = reference_half_bits(value);
  // A NaN has many valid patterns, so only being NaN and keeping the sign are required; the
  // payload is not compared.
  if (is_half_nan(expected)) {
    EXPECT_TRUE(is_half_nan(actual)) << std::hex << bits_of(value);
    EXPECT_EQ(actual & 0x8000, expected & 0x8000) << std::hex << bits_of(value);
    return;
  }
  // A failed ASSERT returns from this function only, so a calling loop goes on to its next value.
  ASSERT_EQ(actual, expected) << std::hex << "float bits 0x" << bits_of(value);
#ifdef __FLT16_MANT_DIG__
  const _Float16 compiler = static_cast<_Float16>(value);
  std::uint16_t compiler_bits;
  std::memcpy(&compiler_bits, &compiler, sizeof compiler_bits);
  ASSERT_EQ(actual, compiler_bits) << std::hex << "float bits 0x" << bits_of(value);
#endif
}

/// Floats worth checking around every half: each half value, the midpoints between
/// neighbours (the ties) and the floats just either side of them, with both signs.
std::vector<float> floats_around_every_half() {
  std::vector<float> result;
  const std::vector<double>& values = positive_half_values();
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    const float exact = static_cast<float>(values[i]);
    // The midpoint is exact: halves have at most 11 significant bits, the midpoint needs 12, and a
    // float holds 24. The last one is 65520, where results turn into infinity.
    const float midpoint = static_cast<float>((values[i] + values[i + 1]) / 2);
    for (const float f : {exact, midpoint, std::nextafter(midpoint, 0.0f),
                          std::nextafter(midpoint, std::numeric_limits<float>::infinity())}) {
      result.push_back(f);
      result.push_back(-f);
    }
  }
  return result;
}

struct half_fact {
  float value;
  std::uint16_t bits;
};

TEST(FloatToHalf, KnownValues) {
  const float inf = std::numeric_limits<float>::infinity();
  // The rows sit on both sides of the boundaries. 65519.996f is the last float below the tie at
  // 65520. 0x1p-25 is midway between 0 and the smallest half, so it goes to the even 0, while the
  // next float up gives 1. 0x1.ffcp-15 is midway between the largest subnormal 0x03FF and the
  // smallest normal 0x0400 and goes to the even 0x0400.
  const half_fact facts[] = {
      {1.0f, 0x3C00},
      {65504.0f, 0x7BFF},
      {65519.0f, 0x7BFF},
      {65519.996f, 0x7BFF},
      {65520.0f, 0x7C00},
      {70000.0f, 0x7C00},
      {-65520.0f, 0xFC00},
      {-0.0f, 0x8000},
      {0.0f, 0x0000},
      {0.1f, 0x2E66},
      {2049.0f, 0x6800},
      {2051.0f, 0x6802},
      {1.0e-8f, 0x0000},
      {-1.0e-8f, 0x8000},
      {inf, 0x7C00},
      {-inf, 0xFC00},
      {0x1p-24f, 0x0001},
      {0x1p-25f, 0x0000},
      {0x1.000002p-25f, 0x0001},
      {0x1.8p-24f, 0x0002},
      {0x1p-14f, 0x0400},
      {0x1.ff8p-15f, 0x03FF},
      {0x1.ffcp-15f, 0x0400},
      {0x1.ffbffep-15f, 0x03FF},
      {1e30f, 0x7C00},
  };
  for (const half_fact& fact : facts) {
    SCOPED_TRACE(fact.value);
    EXPECT_EQ(to_half_bits(fact.value), fact.bits);
  }
}

TEST(FloatToHalf, NaNStaysNaNWithItsSign) {
  // 0x7F800001 and 0xFF800001 carry only the lowest payload bit. Cutting the 23-bit mantissa down
  // to 10 bits would lose it and leave the pattern of infinity, so the converter has to keep the
  // mantissa nonzero.
  for (const std::uint32_t bits :
       {0x7FC00000u, 0x7F800001u, 0xFFC00000u, 0x7FFFFFFFu, 0xFF800001u, 0x7F802000u}) {
    SCOPED_TRACE(bits);
    const std::uint16_t result = to_half_bits(from_bits<float>(bits));
    EXPECT_TRUE(is_half_nan(result));
    EXPECT_EQ((result & 0x8000) != 0, (bits & 0x80000000u) != 0);
  }
}

TEST(FloatToHalf, EveryHalfRoundTrips) {
  for (std::uint32_t bits = 0; bits <= 0xFFFF; ++bits) {
    const auto h = static_cast<std::uint16_t>(bits);
    if (is_half_nan(h)) continue;
    // decode_half handles finite patterns only, so infinity is supplied here. The sign is put back
    // by negation, which turns 0 into -0.0 for the pattern 0x8000.
    const float magnitude = (h & 0x7FFF) == 0x7C00 ? std::numeric_limits<float>::infinity()
                                                   : std::fabs(static_cast<float>(decode_half(h)));
    const float value = (h & 0x8000) != 0 ? -magnitude : magnitude;
    ASSERT_EQ(to_half_bits(value), h) << std::hex << h;
  }
}

TEST(FloatToHalf, MatchesTheReferenceAroundEveryHalf) {
  for (const float value : floats_around_every_half()) expect_half_of(value);
}

TEST(FloatToHalf, MatchesTheReferenceOverASweepOfFloatBitPatterns) {
  // The counter is 64 bits wide so that it can pass 0xFFFFFFFF and end the loop; a 32-bit one
  // would wrap. The odd step varies the low mantissa bits as well as the exponent, over about a
  // million patterns.
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4093) {
    expect_half_of(from_bits<float>(bits));
  }
}

TEST(DoubleToHalf, RoundsToFloatFirst) {
  // 1 + 2^-11 + 2^-30 becomes the float 1 + 2^-11, a tie that goes to 1.0.
  EXPECT_EQ(to_half_bits(1.0 + 0x1p-11 + 0x1p-30), 0x3C00);
  // Here 2^-20 is large enough to survive in the float, so the value stays above the tie and
  // rounds up to 0x3C01.
  EXPECT_EQ(to_half_bits(1.0 + 0x1p-11 + 0x1p-20), 0x3C01);
  EXPECT_EQ(to_half_bits(65519.999999), 0x7C00);  // the float is 65520, a tie going up
  EXPECT_EQ(to_half_bits(65519.99), 0x7BFF);
  EXPECT_EQ(to_half_bits(1e300), 0x7C00);
  EXPECT_EQ(to_half_bits(-1e300), 0xFC00);
  EXPECT_EQ(to_half_bits(1e-300), 0x0000);
  EXPECT_TRUE(is_half_nan(to_half_bits(std::numeric_limits<double>::quiet_NaN())));
}

TEST(DoubleToHalf, MatchesTheTwoStepReference) {
  std::vector<double> values;
  const std::vector<double>& halves = positive_half_values();
  for (std::size_t i = 0; i + 1 < halves.size(); ++i) {
    const double midpoint = (halves[i] + halves[i + 1]) / 2;
    // Each nonzero offset is less than half a float step at these midpoints, so the float is the
    // exact tie again. Rounding straight from double would instead follow the offset to the nearer
    // half, so these inputs tell the two methods apart.
    for (const double offset : {0.0, 0x1p-30, -0x1p-30, 0x1p-25, -0x1p-25}) {
      values.push_back(midpoint * (1 + offset));
      values.push_back(-midpoint * (1 + offset));
    }
  }
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 200000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const std::uint64_t mantissa = state >> 12;
    // Unbiased exponents run from -30 to 17: from below 2^-24, the smallest half, to above 65536,
    // where the result is infinity. The seed is fixed, so each run tests the same values.
    const std::uint64_t exponent = 1023 - 30 + (state >> 58) % 48;
    values.push_back(from_bits<double>((state & (1ull << 63)) | (exponent << 52) | mantissa));
  }
  for (const double value : values) {
    ASSERT_EQ(to_half_bits(value), reference_half_bits(static_cast<float>(value)))
        << std::hexfloat << value;
  }
}

TEST(Uint16ToHalf, EveryValueGoesThroughAnExactFloat) {
  EXPECT_EQ(to_half_bits(std::uint16_t{65535}), 0x7C00);
  EXPECT_EQ(to_half_bits(std::uint16_t{65520}), 0x7C00);
  EXPECT_EQ(to_half_bits(std::uint16_t{65519}), 0x7BFF);
  EXPECT_EQ(to_half_bits(std::uint16_t{2049}), 0x6800);
  // A float's 24-bit mantissa holds every 16-bit integer exactly, so the only rounding is from
  // float to half. Values from 65520 up become infinity.
  for (std::uint32_t value = 0; value <= 0xFFFF; ++value) {
    ASSERT_EQ(to_half_bits(static_cast<std::uint16_t>(value)),
              reference_half_bits(static_cast<float>(value)))
        << value;
  }
}

// ---- Floating values into integers: truncation, saturation at the limits, NaN to 0 ----

TEST(FloatToInteger, TruncatesTowardZero) {
  EXPECT_EQ((convert<std::int32_t>(2.75f)), 2);
  EXPECT_EQ((convert<std::int32_t>(-2.75f)), -2);
  EXPECT_EQ((convert<std::int32_t>(-0.99)), 0);
  EXPECT_EQ((convert<std::uint32_t>(3.0e9f)), 3000000000u);
  // 1.5 * 2^63 is above the int64 maximum but fits uint64, so a conversion that passed through a
  // signed 64-bit integer would get it wrong.
  EXPECT_EQ((convert<std::uint64_t>(0x1.8p63f)), 13835058055282163712u);
  EXPECT_EQ((convert<std::int64_t>(-0x1p63)), std::numeric_limits<std::int64_t>::min());
  // The fraction goes before the range is judged: -128.9 truncates to -128, which fits. The same
  // holds for 255.9 into uint8 and -0.5 into an unsigned type.
  EXPECT_EQ((convert<std::int8_t>(-128.9f)), -128);
  EXPECT_EQ((convert<std::uint8_t>(255.9)), 255);
  EXPECT_EQ((convert<std::int16_t>(32767.5f)), 32767);
  EXPECT_EQ((convert<std::uint16_t>(-0.5f)), 0);
}

TEST(FloatToInteger, SaturatesOutsideTheRangeAndNaNGivesZero) {
  const float inf = std::numeric_limits<float>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ((convert<std::int32_t>(1e10f)), 2147483647);
  EXPECT_EQ((convert<std::int32_t>(-1e10f)), -2147483647 - 1);
  EXPECT_EQ((convert<std::int32_t>(2147483648.0)), 2147483647);
  EXPECT_EQ((convert<std::uint16_t>(-1.0f)), 0);
  EXPECT_EQ((convert<std::uint16_t>(65536.0f)), 65535);
  EXPECT_EQ((convert<std::uint8_t>(256.0)), 255);
  EXPECT_EQ((convert<std::uint8_t>(-inf)), 0);
  EXPECT_EQ((convert<std::int8_t>(-129.0f)), -128);
  EXPECT_EQ((convert<std::int8_t>(128.0f)), 127);
  // 2^63 is one more than the int64 maximum, and that maximum itself rounds to 2^63 as a float. A
  // converter that tests only for values greater than the rounded limit would let this one
  // through.
  EXPECT_EQ((convert<std::int64_t>(0x1p63f)), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ((convert<std::uint64_t>(0x1p64)), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ((convert<std::uint64_t>(inf)), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ((convert<std::int16_t>(-inf)), -32768);
  EXPECT_EQ((convert<std::int16_t>(nan)), 0);
  EXPECT_EQ((convert<std::uint64_t>(nan)), 0u);
  EXPECT_EQ((convert<std::int8_t>(-std::numeric_limits<float>::quiet_NaN())), 0);
}

/// Reference: truncation and saturation worked out in long double (64-bit mantissa here).
template <class D>
D reference_truncation(long double value) {
  // NaN passes both limit checks below, and casting it to an integer is undefined, so it is
  // handled first.
  if (std::isnan(value)) return 0;
  const long double truncated = std::trunc(value);
  if (truncated < static_cast<long double>(std::numeric_limits<D>::min())) {
    return std::numeric_limits<D>::min();
  }
  // The limits must be exact for this to work. UINT64_MAX needs 64 significant bits; rounded to
  // 2^64 it would let an input of 2^64 reach the cast, where it does not fit.
  if (truncated > static_cast<long double>(std::numeric_limits<D>::max())) {
    return std::numeric_limits<D>::max();
  }
  return static_cast<D>(truncated);
}

/// Values of S near D's limits and zero, specials, and a spread of bit patterns.
template <class D, class S>
std::vector<S> values_for_integer(std::uint64_t pattern_step) {
  std::vector<S> values = {S(0),
                           -S(0),
                           std::numeric_limits<S>::infinity(),
                           -std::numeric_limits<S>::infinity(),
                           std::numeric_limits<S>::quiet_NaN(),
                           S(0.5),
                           S(-0.5),
                           S(1),
                           S(-1)};
  for (const long double edge : {static_cast<long double>(std::numeric_limits<D>::min()),
                                 static_cast<long double>(std::numeric_limits<D>::max()), 0.0L}) {
    for (const long double delta : {-1.0L, 0.0L, 1.0L}) {
      S near = static_cast<S>(edge + delta);
      // Stepping back four values and then emitting nine covers the edge value, four neighbours
      // below it and four above, in steps of S's own precision.
      for (int step = 0; step < 4; ++step)
        near = std::nextafter(near, -std::numeric_limits<S>::infinity());
      for (int step = 0; step < 9; ++step) {
        values.push_back(near);
        near = std::nextafter(near, std::numeric_limits<S>::infinity());
      }
    }
  }
  using bits_t = std::conditional_t<sizeof(S) == 4, std::uint32_t, std::uint64_t>;
  // Stopping one step short of the maximum keeps the addition from wrapping, which for a 64-bit
  // pattern would restart the loop from small values.
  for (std::uint64_t bits = 0; bits <= std::numeric_limits<bits_t>::max() - pattern_step;
       bits += pattern_step) {
    values.push_back(from_bits<S>(static_cast<bits_t>(bits)));
  }
  return values;
}

template <class D, class S>
void expect_reference_truncation(std::uint64_t pattern_step) {
  for (const S value : values_for_integer<D, S>(pattern_step)) {
    // The first mismatch ends the check for this pair of types; the caller still goes on to the
    // next integer type.
    ASSERT_EQ((convert<D>(value)), reference_truncation<D>(value)) << std::hexfloat << value;
  }
}

template <class S>
void expect_reference_truncation_for_all_integers(std::uint64_t pattern_step) {
  expect_reference_truncation<std::int8_t, S>(pattern_step);
  expect_reference_truncation<std::uint8_t, S>(pattern_step);
  expect_reference_truncation<std::int16_t, S>(pattern_step);
  expect_reference_truncation<std::uint16_t, S>(pattern_step);
  expect_reference_truncation<std::int32_t, S>(pattern_step);
  expect_reference_truncation<std::uint32_t, S>(pattern_step);
  expect_reference_truncation<std::int64_t, S>(pattern_step);
  expect_reference_truncation<std::uint64_t, S>(pattern_step);
}

TEST(FloatToInteger, MatchesTheReferenceNearEveryLimit) {
  // The float step gives 65535 patterns and the double step about 21,800, and each set is run
  // against all eight integer types.
  expect_reference_truncation_for_all_integers<float>(65537);
  expect_reference_truncation_for_all_integers<double>(0x0000FFFFFFFFFFFFull * 3 + 1);
}

// ---- Unsigned 16-bit into integers and floats ----

TEST(Uint16ToInteger, WiderTypesZeroExtendNarrowerKeepTheLowBits) {
  for (std::uint32_t value = 0; value <= 0xFFFF; ++value) {
    const auto u = static_cast<std::uint16_t>(value);
    const long long low8 = value % 256;
    // The expected signed values are computed arithmetically in a wider type: 40000 as int16 is
    // 40000 - 65536 = -25536, and 300 keeps the low byte 300 - 256 = 44.
    const long long as_int16 = value > 32767 ? static_cast<long long>(value) - 65536 : value;
    const long long as_int8 = low8 > 127 ? low8 - 256 : low8;
    ASSERT_EQ((convert<std::int32_t>(u)), static_cast<long long>(value));
    ASSERT_EQ((convert<std::int64_t>(u)), static_cast<long long>(value));
    ASSERT_EQ((convert<std::uint32_t>(u)), value);
    ASSERT_EQ((convert<std::uint64_t>(u)), value);
    ASSERT_EQ((convert<std::int16_t>(u)), as_int16);
    ASSERT_EQ((convert<std::uint8_t>(u)), low8);
    ASSERT_EQ((convert<std::int8_t>(u)), as_int8);
    ASSERT_EQ((convert<float>(u)), static_cast<float>(value));
    ASSERT_EQ((convert<double>(u)), static_cast<double>(value));
    ASSERT_EQ(static_cast<std::uint32_t>(convert<float>(u)), value);
  }
  EXPECT_EQ((convert<std::int16_t>(std::uint16_t{40000})), -25536);
  EXPECT_EQ((convert<std::uint8_t>(std::uint16_t{300})), 44);
}

// The pairs of the other element types, the incompatible ones included: integers keep the
// value where it fits and the low bits otherwise; float16 goes through its exact float.
half half_bits(std::uint16_t bits) {
  half h;
  h.setBits(bits);
  return h;
}

TEST(OtherElementTypes, ConvertByTheSameRules) {
  EXPECT_EQ((convert<std::int64_t>(std::int8_t{-1})), -1);
  // A negative source is sign-extended before the low bits are kept, so -1 becomes 65535 and not
  // 255. Narrowing 70000 to int16 leaves 70000 - 65536 = 4464.
  EXPECT_EQ((convert<std::uint16_t>(std::int8_t{-1})), 65535);
  EXPECT_EQ((convert<std::int16_t>(std::int32_t{70000})), 4464);
  EXPECT_EQ((convert<std::uint8_t>(std::int64_t{-255})), 1);
  EXPECT_EQ((convert<std::int32_t>(std::uint64_t{0xFFFFFFFF00000007})), 7);
  EXPECT_EQ((convert<std::uint64_t>(std::uint32_t{4294967295u})), 4294967295u);
  // 2^24 + 1 does not fit a float's mantissa and lies midway between two floats, so it goes to the
  // even one, 2^24.
  EXPECT_EQ((convert<float>(std::int32_t{16777217})), 16777216.0f);
  EXPECT_EQ((convert<double>(std::uint64_t{18446744073709551615u})), 0x1p64);
  EXPECT_EQ((convert<half>(std::int32_t{2049})).bits(), 0x6800);
  EXPECT_EQ((convert<half>(std::uint64_t{1} << 40)).bits(), 0x7C00);
  EXPECT_EQ((convert<float>(half_bits(0x3C01))), 1.0009765625f);
  EXPECT_EQ((convert<double>(half_bits(0x0001))), 0x1p-24);
  EXPECT_EQ((convert<std::int32_t>(half_bits(0xC170))), -2);  // -2.71875 truncated
  EXPECT_EQ((convert<std::int32_t>(half_bits(0xFC00))),
            std::numeric_limits<std::int32_t>::min());       // -inf saturates
  EXPECT_EQ((convert<std::uint8_t>(half_bits(0x7E00))), 0);  // NaN
}

// The converter of each channel type from its own element type, indexed by code.
template <std::size_t... Code>
std::array<write_converter, data_types::type_count> own_type_converters(
    std::index_sequence<Code...>) {
  // The element type is a template argument and must be known at compile time, so a loop over
  // codes cannot name it. The pack expands to one call per code, with the type and the code
  // argument taken from the same number, and the array index is that code.
  return {{get_write_converter<
      zykio::data_types::element_type_t<static_cast<data_types::enum_t>(Code)>>(
      static_cast<data_types::enum_t>(Code))...}};
}

// Same type: a block copy for every element type, bit patterns unchanged.
TEST(OtherElementTypes, SameTypeIsABlockCopy) {
  const std::uint64_t patterns[2] = {0x8000000000000001u, 0x7FF4000000000001u};
  const auto* in = reinterpret_cast<const unsigned char*>(patterns);
  for (int code = 0; code < data_types::type_count; ++code) {
    SCOPED_TRACE(data_types::names[code]);
    const std::size_t size = data_types::sizes[code];
    // Sixteen bytes of output with one guard byte on either side. Element sizes 1, 2, 4 and 8 all
    // divide 16, so each type fills the middle exactly.
    std::array<unsigned char, 18> out;
    out.fill(guard);
    const write_converter converter =
        own_type_converters(std::make_index_sequence<data_types::type_count>{})[code];
    ASSERT_NE(converter, nullptr);
    converter(out.data() + 1, in, 16 / size);
    EXPECT_EQ(out[0], guard);
    EXPECT_EQ(out[17], guard);
    EXPECT_EQ(std::memcmp(out.data() + 1, in, 16), 0);
  }
}

// ---- Between floats ----

TEST(FloatWidths, DoubleToFloatRoundsAndFloatToDoubleIsExact) {
  EXPECT_EQ(bits_of(convert<float>(0.1)), 0x3DCCCCCDu);
  EXPECT_EQ(bits_of(convert<float>(1.0 + 0x1p-24)), bits_of(1.0f));               // tie: even
  EXPECT_EQ(bits_of(convert<float>(1.0 + 0x1.8p-23)), bits_of(1.0f + 0x1p-22f));  // tie: even
  EXPECT_EQ(bits_of(convert<float>(1e300)), 0x7F800000u);
  EXPECT_EQ(bits_of(convert<float>(-1e-300)), 0x80000000u);
  EXPECT_TRUE(std::isnan(convert<float>(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(bits_of(convert<double>(0.1f)), 0x3FB99999A0000000u);
  EXPECT_EQ(bits_of(convert<double>(-0.0f)), 0x8000000000000000u);
  EXPECT_EQ(convert<double>(std::numeric_limits<float>::denorm_min()), 0x1p-149);
  EXPECT_TRUE(std::isnan(convert<double>(std::numeric_limits<float>::quiet_NaN())));
}

TEST(BlockCopy, KeepsBitPatternsNaNPayloadsIncluded) {
  const float floats[] = {from_bits<float>(0x7F800001u), from_bits<float>(0xFFC12345u),
                          from_bits<float>(0x00000001u), -0.0f};
  // The aligned buffer plus an offset of one makes the destination certainly misaligned for a
  // float. memcmp is used because NaNs would fail an equality test and -0.0f would pass against
  // 0.0f.
  alignas(8) unsigned char out[1 + sizeof floats];
  get_write_converter<float>(data_types::float32)(out + 1, floats, 4);
  EXPECT_EQ(std::memcmp(out + 1, floats, sizeof floats), 0);

  const double doubles[] = {from_bits<double>(0x7FF0000000000001u),
                            from_bits<double>(0xFFF8DEADBEEF0001u)};
  unsigned char out_doubles[3 + sizeof doubles];
  get_write_converter<double>(data_types::float64)(out_doubles + 3, doubles, 2);
  EXPECT_EQ(std::memcmp(out_doubles + 3, doubles, sizeof doubles), 0);

  const std::uint16_t shorts[] = {0xFFFF, 0x8001, 0};
  unsigned char out_shorts[1 + sizeof shorts];
  get_write_converter<std::uint16_t>(data_types::uint16)(out_shorts + 1, shorts, 3);
  EXPECT_EQ(std::memcmp(out_shorts + 1, shorts, sizeof shorts), 0);
}

// ---- Selection, stores at any address, count 0 ----

/// The bytes of the value 3 in each channel type, little-endian, indexed by code.
const std::vector<std::vector<unsigned char>> three_in_each_type = {
    {0x03, 0x00},                                      // int16
    {0x03, 0x00, 0x00, 0x00},                          // int32
    {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // int64
    {0x00, 0x42},                                      // float16 0x4200
    {0x00, 0x00, 0x40, 0x40},                          // float32 0x40400000
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x40},  // float64 0x4008000000000000
    {0x03, 0x00},                                      // uint16
    {0x03, 0x00, 0x00, 0x00},                          // uint32
    {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // uint64
    {0x03},                                            // int8
    {0x03},                                            // uint8
};

template <class S>
void expect_every_code_selects_its_type() {
  // Three is exact in every channel type, so the expected bytes depend on the code alone and one
  // table serves all source types.
  const S source[2] = {S(3), S(3)};
  for (int code = 0; code < data_types::type_count; ++code) {
    SCOPED_TRACE(data_types::names[code]);
    const write_converter converter = get_write_converter<S>(static_cast<data_types::enum_t>(code));
    ASSERT_NE(converter, nullptr);
    std::array<unsigned char, 32> out;
    out.fill(guard);
    converter(out.data(), source, 2);
    const std::vector<unsigned char>& element = three_in_each_type[code];
    // Ties the table row to the size the library declares, and stops the test before a wrong row
    // is used as the expected pattern.
    ASSERT_EQ(element.size(), data_types::sizes[code]);
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::size_t size = element.size();
      // Two elements take at most 16 of the 32 bytes. The expected bytes repeat the table row
      // twice, and the rest must still be guard.
      const unsigned char expected = i < 2 * size ? element[i % size] : guard;
      EXPECT_EQ(out[i], expected) << "byte " << i;
    }
  }
}

TEST(GetWriteConverter, EveryCodeSelectsItsChannelType) {
  expect_every_code_selects_its_type<float>();
  expect_every_code_selects_its_type<double>();
  expect_every_code_selects_its_type<std::uint16_t>();
}

TEST(GetWriteConverter, ValuesOutsideTheCodesGiveNone) {
  // The codes run from 0 to 10, so 11 is the first value past the end. The negative values catch a
  // check that tests only the upper bound.
  for (const std::int32_t value : {11, 12, -1, -11, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(value);
    const auto type = static_cast<data_types::enum_t>(value);
    EXPECT_EQ(get_write_converter<float>(type), nullptr);
    EXPECT_EQ(get_write_converter<double>(type), nullptr);
    EXPECT_EQ(get_write_converter<std::uint16_t>(type), nullptr);
  }
}

template <class S>
void expect_unaligned_stores_match_aligned(const std::array<S, 5>& source) {
  for (int code = 0; code < data_types::type_count; ++code) {
    SCOPED_TRACE(data_types::names[code]);
    const write_converter converter = get_write_converter<S>(static_cast<data_types::enum_t>(code));
    const std::size_t bytes = source.size() * data_types::sizes[code];
    // Five elements of at most 8 bytes take 40 bytes here; below, the largest offset makes that 55
    // of 80, so guard bytes remain after the output at every offset. Five is also odd, so a
    // converter working in groups of two or four has an element left over.
    alignas(16) unsigned char aligned[64];
    converter(aligned, source.data(), source.size());
    // Offsets 1 to 15 from a 16-byte boundary cover every possible misalignment for stores of up
    // to 16 bytes.
    for (std::size_t offset = 1; offset < 16; ++offset) {
      SCOPED_TRACE(offset);
      alignas(16) unsigned char out[80];
      std::fill(std::begin(out), std::end(out), guard);
      converter(out + offset, source.data(), source.size());
      EXPECT_EQ(std::memcmp(out + offset, aligned, bytes), 0);
      EXPECT_TRUE(std::all_of(out, out + offset, [](unsigned char b) { return b == guard; }));
      EXPECT_TRUE(std::all_of(out + offset + bytes, std::end(out),
                              [](unsigned char b) { return b == guard; }));
    }
  }
}

TEST(WriteConverters, StoreAtAnyAlignment) {
  expect_unaligned_stores_match_aligned<float>({1.5f, -2.25f, 300.75f, 65504.0f, 0.1f});
  expect_unaligned_stores_match_aligned<double>({1.5, -2.25, 300.75, 1e10, 0.1});
  expect_unaligned_stores_match_aligned<std::uint16_t>({1, 300, 40000, 65535, 7});
}

template <class S>
void expect_count_zero_touches_nothing() {
  // The source holds a real element, so a converter that ignored the count would have something to
  // convert and would overwrite the guard bytes.
  const S source[1] = {S(1)};
  for (int code = 0; code < data_types::type_count; ++code) {
    SCOPED_TRACE(data_types::names[code]);
    unsigned char out[16];
    std::fill(std::begin(out), std::end(out), guard);
    get_write_converter<S>(static_cast<data_types::enum_t>(code))(out + 3, source, 0);
    EXPECT_TRUE(
        std::all_of(std::begin(out), std::end(out), [](unsigned char b) { return b == guard; }));
  }
}

TEST(WriteConverters, CountZeroWritesNothing) {
  expect_count_zero_touches_nothing<float>();
  expect_count_zero_touches_nothing<double>();
  expect_count_zero_touches_nothing<std::uint16_t>();
}

TEST(WriteConverters, ConvertEveryElementInOrder) {
  // The four results all differ, so a swapped, repeated or skipped element would show. 2049 rounds
  // down to 2048 and 65520 up to infinity, so the block path is seen to round like the
  // single-value one.
  const float source[4] = {1.0f, 2049.0f, -0.0f, 65520.0f};
  std::uint16_t out[4];
  get_write_converter<float>(data_types::float16)(out, source, 4);
  EXPECT_EQ(out[0], 0x3C00);
  EXPECT_EQ(out[1], 0x6800);
  EXPECT_EQ(out[2], 0x8000);
  EXPECT_EQ(out[3], 0x7C00);
}

}  // namespace
