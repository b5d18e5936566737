// zykio/zyk_read_converter.hpp: conversion of a record's channel into a caller's elements.
//
// The mirror of the write converters. A read converter reads `count` elements of a channel's
// type from inside a packed record (any alignment: every element is loaded through
// std::memcpy) and stores `count` elements of a caller element type T (any of the eleven
// element types of data_types::traits) into the caller's array.
//
// Which pairs exist. The compatibility rule of data_types.hpp, read the other way round: the
// caller's type is the destination, the file's channel type the source, so a pair exists
// exactly when is_compatible(traits<T>::data_type(), channel type):
//
//   float  <- float16, float32, float64, int8, uint8, int16, uint16, int32
//   double <- float16, float32, float64, int8, uint8, int16, uint16, int32, uint32, int64
//   uint16 <- uint8, uint16
//   and for the other eight, e.g. int64 <- every signed integer and every unsigned one up to
//   uint32; Imath::half <- float16, float32, float64, int8, uint8.
//
// Every such pair converts by value: integers widen exactly, float16 becomes its exact
// float value (Imath's half: 0x3C00 -> 1.0f, 0x7C00 -> +inf, 0x0001 -> 2^-24), float32 ->
// double is exact, and the pairs that can round (float64 -> float, int32 -> float,
// int64 -> double, float32 -> float16) round to nearest, ties to even. Same type: one block copy,
// NaN payloads kept. get_read_converter<T>() gives nullptr for every other pair and for codes
// outside 0..10.
#ifndef ZYKIO_ZYK_READ_CONVERTER_HPP
#define ZYKIO_ZYK_READ_CONVERTER_HPP

#include <Imath/half.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include <zykio/data_types.hpp>
#include <zykio/zyk_converter.hpp>

namespace zykio {
namespace detail {

/// Converts `count` channel elements at `source` (inside a record) into the caller's
/// elements at `destination`.
using read_converter = void (*)(void* destination, const void* source, std::size_t count);

/// Loads one stored element of type S from any address.
template <class S>
S load_element(const unsigned char* source) {
  if constexpr (std::is_same_v<S, Imath::half>) {
    std::uint16_t bits;
    std::memcpy(&bits, source, sizeof bits);
    Imath::half value;
    value.setBits(bits);
    return value;
  } else {
    S value;
    std::memcpy(&value, source, sizeof value);
    return value;
  }
}

/// Converts channel elements of stored type S into caller elements of type T.
template <class T, class S>
struct zyk_read_converter {
  static_assert(is_source_type<T>, "callers read into the eleven element types only");

  /// Reads count elements at source (any alignment), stores count elements at destination.
  static void apply(void* destination, const void* source, std::size_t count) {
    if (count == 0) return;
    if constexpr (std::is_same_v<T, S>) {
      std::memcpy(destination, source, count * sizeof(T));
    } else {
      auto* out = static_cast<T*>(destination);
      const auto* in = static_cast<const unsigned char*>(source);
      for (std::size_t i = 0; i < count; ++i) {
        if constexpr (std::is_same_v<S, Imath::half>) {
          out[i] = static_cast<T>(static_cast<float>(load_element<S>(in + i * sizeof(S))));
        } else {
          out[i] = static_cast<T>(load_element<S>(in + i * sizeof(S)));
        }
      }
    }
  }
};

/// The converter into T from channel type Code, or nullptr when the pair is incompatible.
template <class T, data_types::enum_t Code>
constexpr read_converter read_converter_for() {
  if constexpr (is_compatible(data_types::traits<T>::data_type(), Code)) {
    return &zyk_read_converter<T, data_types::element_type_t<Code>>::apply;
  } else {
    return nullptr;
  }
}

template <class T, std::size_t... Code>
constexpr std::array<read_converter, data_types::type_count> make_read_converters(
    std::index_sequence<Code...>) {
  return {{read_converter_for<T, static_cast<data_types::enum_t>(Code)>()...}};
}

/// The converters into caller type T, indexed by channel type code.
template <class T>
inline constexpr std::array<read_converter, data_types::type_count> read_converters =
    make_read_converters<T>(std::make_index_sequence<data_types::type_count>{});

/// The converter from channel type `type` into caller type T: one for every compatible
/// pair, nullptr for incompatible pairs and for values outside 0..10.
template <class T>
read_converter get_read_converter(data_types::enum_t type) {
  static_assert(is_source_type<T>, "callers read into the eleven element types only");
  if (!data_types::is_valid(type)) return nullptr;
  return read_converters<T>[static_cast<std::size_t>(type)];
}

}  // namespace detail
}  // namespace zykio

#endif  // ZYKIO_ZYK_READ_CONVERTER_HPP
