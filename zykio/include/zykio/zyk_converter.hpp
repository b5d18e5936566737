// zykio/zyk_converter.hpp: conversion of a caller's elements into a channel's type.
//
// A write converter reads `count` elements of a caller element type S (any of the eleven
// element types of data_types::traits) and stores `count` elements of a channel's element
// type D at the destination, which lies inside a packed record and so may have any
// alignment: every element is stored through std::memcpy. zyk_converter<D, S> exists for the
// 11 x 11 pairs; get_write_converter<S>(code) picks one per channel, once, when the channel
// is bound.
//
// Half rounding (into float16). A float becomes Imath's half: round to nearest, ties to even,
// subnormals included; the sign is kept (-0.0 gives 0x8000); magnitudes that round above
// 65504 become infinity; infinities stay infinities and NaN stays NaN. Worked examples:
//
//   1.0f      -> 0x3C00   exact
//   0.1f      -> 0x2E66   nearest
//   2049.0f   -> 0x6800   halfway between 2048 (0x6800) and 2050 (0x6801): the even one
//   2051.0f   -> 0x6802   halfway between 2050 (0x6801) and 2052 (0x6802): the even one
//   65519.0f  -> 0x7BFF   still nearer 65504, the largest finite half
//   65520.0f  -> 0x7C00   halfway between 65504 and 65536 (beyond range): infinity
//   1.0e-8f   -> 0x0000   below half the smallest subnormal (2^-25)
//
// A double is first rounded to float, then to half; both roundings count. The double
// 1 + 2^-11 + 2^-30 becomes the float 1 + 2^-11, exactly halfway between the halves 1.0 and
// 1 + 2^-10, so it gives 0x3C00 (a single rounding would give 0x3C01). A uint16 goes to
// float exactly, then to half: 2049 gives 0x6800, 65520 and above give 0x7C00.
//
// Other rules. Same type: one block copy of the bytes (NaN payloads kept). Floating into an
// integer: truncation toward zero, exact wherever the truncated value fits; beyond the
// destination's range it saturates to the nearest limit, and NaN gives 0 (the same on every
// platform, never undefined behaviour): 2.75f -> int32 2, -2.75f -> int32 -2,
// 3.0e9f -> uint32 3000000000, 1e10f -> int32 2147483647, -1.0f -> uint16 0.
// float -> double is exact; double -> float rounds to nearest, ties to even. uint16 into a
// wider integer zero-extends; into int16 keeps the 16 bits (40000 -> -25536); into int8 or
// uint8 keeps the low 8 bits (300 -> 44); into float32 or float64 it is exact.
// Any integer into another integer keeps the value where it fits (int8 -1 -> int64 -1) and
// otherwise the low bits, two's complement (int8 -1 -> uint16 65535, int32 70000 -> int16
// 4464); into float16, float32 or float64 it rounds to nearest (int32 16777217 -> float32
// 16777216). A float16 source is first its exact float value, then as a float.
// Elements are stored in the machine's byte order, little-endian on every supported platform.
#ifndef ZYKIO_ZYK_CONVERTER_HPP
#define ZYKIO_ZYK_CONVERTER_HPP

#include <Imath/half.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include <zykio/data_types.hpp>

namespace zykio {
namespace detail {

/// Converts `count` elements from `source` into the record at `destination` (any alignment).
using write_converter = void (*)(void* destination, const void* source, std::size_t count);

/// True for the eleven element types, those with data_types::traits (data_types.hpp checks
/// that they are the eleven element_type_t), and false for any other type.
template <class T, class = void>
inline constexpr bool is_element_type = false;
template <class T>
inline constexpr bool
    is_element_type<T, std::void_t<decltype(data_types::traits<T>::data_type())>> = true;

/// The channel element types that converters store.
template <class D>
inline constexpr bool is_destination_type = is_element_type<D>;

/// The caller element types that converters read: the same eleven.
template <class S>
inline constexpr bool is_source_type = is_element_type<S>;

/// Truncates toward zero into integer type D, saturating at D's limits; NaN gives 0.
template <class D, class S>
D truncate_saturating(S value) {
  static_assert(std::is_integral_v<D> && std::is_floating_point_v<S>);
  // Both bounds are powers of two (or 0), so they are exact in S: [lowest, limit).
  constexpr S lowest = static_cast<S>(std::numeric_limits<D>::min());
  constexpr S limit = static_cast<S>(std::numeric_limits<D>::max() / 2 + 1) * S(2);
  if (std::isnan(value)) return 0;
  if (value <= lowest) return std::numeric_limits<D>::min();
  if (value >= limit) return std::numeric_limits<D>::max();
  return static_cast<D>(value);
}

/// Keeps the low bits of an integer as integer type D (two's complement), which is the value
/// itself wherever D holds it.
template <class D, class S>
D keep_low_bits(S value) {
  using unsigned_d = std::make_unsigned_t<D>;
  const unsigned_d bits = static_cast<unsigned_d>(value);
  D result;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

/// The per-element rule of zyk_converter<D, S> (pairs of different types).
template <class D, class S>
D convert_element(S value) {
  if constexpr (std::is_same_v<S, Imath::half>) {
    return convert_element<D>(static_cast<float>(value));  // exact
  } else if constexpr (std::is_same_v<D, Imath::half>) {
    return Imath::half(static_cast<float>(value));
  } else if constexpr (std::is_floating_point_v<D>) {
    return static_cast<D>(value);
  } else if constexpr (std::is_floating_point_v<S>) {
    return truncate_saturating<D>(value);
  } else {
    return keep_low_bits<D>(value);
  }
}

/// One block copy. The usual channel sizes get a copy of constant size, which the compiler
/// makes a few moves instead of a call into the C library: it runs once per channel per record.
inline void copy_block(void* destination, const void* source, std::size_t bytes) {
  switch (bytes) {
    case 2:
      std::memcpy(destination, source, 2);
      break;
    case 4:
      std::memcpy(destination, source, 4);
      break;
    case 8:
      std::memcpy(destination, source, 8);
      break;
    case 12:
      std::memcpy(destination, source, 12);
      break;
    case 16:
      std::memcpy(destination, source, 16);
      break;
    case 24:
      std::memcpy(destination, source, 24);
      break;
    default:
      std::memcpy(destination, source, bytes);
      break;
  }
}

/// Converts elements of caller type S into channel element type D; one of the 121 members.
template <class D, class S>
struct zyk_converter {
  static_assert(is_source_type<S>, "converters read the eleven element types only");
  static_assert(is_destination_type<D>, "converters store channel element types only");
  static_assert(std::is_trivially_copyable_v<D>, "elements are stored with std::memcpy");

  /// Reads count elements at source, stores count converted elements at destination.
  static void apply(void* destination, const void* source, std::size_t count) {
    if (count == 0) return;
    if constexpr (std::is_same_v<D, S>) {
      copy_block(destination, source, count * sizeof(D));
    } else {
      auto* out = static_cast<unsigned char*>(destination);
      const auto* in = static_cast<const unsigned char*>(source);
      for (std::size_t i = 0; i < count; ++i) {
        S value;
        std::memcpy(&value, in + i * sizeof(S), sizeof(S));
        const D converted = convert_element<D>(value);
        std::memcpy(out + i * sizeof(D), &converted, sizeof(D));
      }
    }
  }
};

template <class S, std::size_t... Code>
constexpr std::array<write_converter, data_types::type_count> make_write_converters(
    std::index_sequence<Code...>) {
  return {{&zyk_converter<data_types::element_type_t<static_cast<data_types::enum_t>(Code)>,
                          S>::apply...}};
}

/// The converters from caller type S, indexed by channel type code.
template <class S>
inline constexpr std::array<write_converter, data_types::type_count> write_converters =
    make_write_converters<S>(std::make_index_sequence<data_types::type_count>{});

/// The converter from caller type T into channel type `type`: one for every code 0..10
/// (compatible or not; bind checks compatibility), nullptr for any other value.
template <class T>
write_converter get_write_converter(data_types::enum_t type) {
  static_assert(is_source_type<T>, "converters read the eleven element types only");
  if (!data_types::is_valid(type)) return nullptr;
  return write_converters<T>[static_cast<std::size_t>(type)];
}

}  // namespace detail
}  // namespace zykio

#endif  // ZYKIO_ZYK_CONVERTER_HPP
