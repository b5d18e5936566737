// zykio/data_types.hpp: the channel data types of a ZYK particle record.
//
// Type codes. The code is what the file's channel table stores, so the numbers never change.
// The 8-bit types come last and float16 sits between the signed integers and float32:
//
//   code  name       size  float  signed        code  name      size  float  signed
//   0     "int16"    2     no     yes           6     "uint16"  2     no     no
//   1     "int32"    4     no     yes           7     "uint32"  4     no     no
//   2     "int64"    8     no     yes           8     "uint64"  8     no     no
//   3     "float16"  2     yes    yes           9     "int8"    1     no     yes
//   4     "float32"  4     yes    yes           10    "uint8"   1     no     no
//   5     "float64"  8     yes    yes           11    type_count (not a type)
//
// Compatibility rule. is_compatible(destination, source) says whether values of the source
// type (the caller's element type) may be written into a channel of the destination type
// (the type stored in the file). Floats count as signed types of their byte width:
//
//   1. A float source fits exactly the float destinations, whatever the widths.
//   2. A signed integer source fits a signed destination (integer or float) at least as wide.
//   3. An unsigned integer source fits a signed destination strictly wider, or an unsigned
//      destination at least as wide.
//
// Worked example (a stream binds each of the eleven element types, traits below):
//   float32 or float64 -> float16, float32, float64 only;
//   uint16             -> uint16, uint32, uint64 (rule 3, unsigned, 2 >= 2)
//                         int32, int64, float32, float64 (rule 3, signed, 4 > 2)
//                         not int16 or float16 (2 is not > 2), not int8 or uint8 (too narrow).
//   int8               -> every signed type (rule 2), no unsigned one;
//   uint64             -> uint64 only (no signed type is wider than 8 bytes).
// Every type fits its own channel type, so any channel can be written as it is stored.
//
// Textual form. parse_data_type("  uint16 [1]") gives (uint16, 1): optional whitespace, a
// type name, optional whitespace, "[", decimal digits, "]"; whatever follows "]" is ignored.
// A name that matches no type gives type_count, not an error. The arity is at most
// 2147483647, because the file stores it as a 32-bit value.
#ifndef ZYKIO_DATA_TYPES_HPP
#define ZYKIO_DATA_TYPES_HPP

#include <Imath/half.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace zykio {
namespace data_types {

/// The eleven channel data types, with the codes the file stores. The underlying type is
/// fixed, so every 32-bit value is a valid enum_t object; is_valid() tells the codes 0..10.
enum enum_t : std::int32_t {
  int16 = 0,
  int32,
  int64,
  float16,
  float32,
  float64,
  uint16,
  uint32,
  uint64,
  int8,
  uint8,
  type_count  ///< number of types; no valid type
};

/// True exactly for the codes 0 to 10 (negative values and type_count are not types).
constexpr bool is_valid(enum_t type) {
  return static_cast<std::uint32_t>(type) < static_cast<std::uint32_t>(type_count);
}

}  // namespace data_types

namespace detail {

/// One row of the type table.
struct type_description {
  data_types::enum_t code;
  const char* name;
  std::size_t size;
  bool is_float;
  bool is_signed;
};

/// The type table, indexed by code. Everything else in this header is read from it.
inline constexpr type_description type_table[data_types::type_count] = {
    {data_types::int16, "int16", 2, false, true},
    {data_types::int32, "int32", 4, false, true},
    {data_types::int64, "int64", 8, false, true},
    {data_types::float16, "float16", 2, true, true},
    {data_types::float32, "float32", 4, true, true},
    {data_types::float64, "float64", 8, true, true},
    {data_types::uint16, "uint16", 2, false, false},
    {data_types::uint32, "uint32", 4, false, false},
    {data_types::uint64, "uint64", 8, false, false},
    {data_types::int8, "int8", 1, false, true},
    {data_types::uint8, "uint8", 1, false, false},
};

constexpr bool type_table_is_in_code_order() {
  for (std::size_t i = 0; i < data_types::type_count; ++i) {
    if (type_table[i].code != static_cast<data_types::enum_t>(i)) return false;
  }
  return true;
}
static_assert(type_table_is_in_code_order(), "type_table row i must describe code i");

template <std::size_t... I>
constexpr std::array<const char*, data_types::type_count> type_names(std::index_sequence<I...>) {
  return {{type_table[I].name...}};
}

template <std::size_t... I>
constexpr std::array<std::size_t, data_types::type_count> type_sizes(std::index_sequence<I...>) {
  return {{type_table[I].size...}};
}

}  // namespace detail

namespace data_types {

/// Text names indexed by code: names[float16] is "float16". The one place a type's text lives.
inline constexpr std::array<const char*, type_count> names =
    detail::type_names(std::make_index_sequence<type_count>{});

/// Element sizes in bytes indexed by code: 2, 4, 8, 2, 4, 8, 2, 4, 8, 1, 1.
inline constexpr std::array<std::size_t, type_count> sizes =
    detail::type_sizes(std::make_index_sequence<type_count>{});

/// The type code of a bindable element type: the eleven C++ types that store the channel
/// types (std::int8_t ... std::uint64_t, Imath::half, float, double); no other type.
template <class T>
struct traits;

/// traits<T>::data_type() is Code.
template <enum_t Code>
struct traits_of_code {
  static constexpr enum_t data_type() { return Code; }
};

// clang-format off
template <> struct traits<std::int16_t> : traits_of_code<int16> {};
template <> struct traits<std::int32_t> : traits_of_code<int32> {};
template <> struct traits<std::int64_t> : traits_of_code<int64> {};
template <> struct traits<Imath::half> : traits_of_code<float16> {};
template <> struct traits<float> : traits_of_code<float32> {};
template <> struct traits<double> : traits_of_code<float64> {};
template <> struct traits<std::uint16_t> : traits_of_code<uint16> {};
template <> struct traits<std::uint32_t> : traits_of_code<uint32> {};
template <> struct traits<std::uint64_t> : traits_of_code<uint64> {};
template <> struct traits<std::int8_t> : traits_of_code<int8> {};
template <> struct traits<std::uint8_t> : traits_of_code<uint8> {};
// clang-format on

/// The C++ element type that stores a channel type, the other way round from traits:
/// element_type_t<float16> is Imath::half, element_type_t<uint16> is std::uint16_t.
template <enum_t Code>
struct element_type;
// clang-format off
template <> struct element_type<int16> { using type = std::int16_t; };
template <> struct element_type<int32> { using type = std::int32_t; };
template <> struct element_type<int64> { using type = std::int64_t; };
template <> struct element_type<float16> { using type = Imath::half; };
template <> struct element_type<float32> { using type = float; };
template <> struct element_type<float64> { using type = double; };
template <> struct element_type<uint16> { using type = std::uint16_t; };
template <> struct element_type<uint32> { using type = std::uint32_t; };
template <> struct element_type<uint64> { using type = std::uint64_t; };
template <> struct element_type<int8> { using type = std::int8_t; };
template <> struct element_type<uint8> { using type = std::uint8_t; };
// clang-format on

template <enum_t Code>
using element_type_t = typename element_type<Code>::type;

/// Parses "<name>[<arity>]" (see the top of this header) into (code, arity).
/// The code is type_count when the name is no type's exact, case-sensitive name.
/// Throws std::runtime_error "Invalid data type string: \"<text>\"" (the text untrimmed) when
/// the text does not have that form or the arity exceeds 2147483647.
std::pair<enum_t, std::size_t> parse_data_type(const std::string& text);

}  // namespace data_types

namespace detail {

/// element_type_t<Code> has the size of Code's type, and traits gives Code back.
template <data_types::enum_t Code>
constexpr bool element_type_fits() {
  using stored = data_types::element_type_t<Code>;
  return sizeof(stored) == data_types::sizes[Code] &&
         data_types::traits<stored>::data_type() == Code;
}

template <std::size_t... Code>
constexpr bool element_types_fit(std::index_sequence<Code...>) {
  return (element_type_fits<static_cast<data_types::enum_t>(Code)>() && ...);
}
static_assert(element_types_fit(std::make_index_sequence<data_types::type_count>{}),
              "each channel type's element type has its size and traits code");

/// True for float16, float32 and float64; false for any other value.
constexpr bool is_float(data_types::enum_t type) {
  return data_types::is_valid(type) && type_table[type].is_float;
}

/// True for the signed integers and the floats (codes 0 to 5 and 9); false for any other value.
constexpr bool is_signed(data_types::enum_t type) {
  return data_types::is_valid(type) && type_table[type].is_signed;
}

/// Whether source values may be written into a destination channel (rule at the top of this
/// header). False when either code is not a valid type.
constexpr bool is_compatible(data_types::enum_t destination, data_types::enum_t source) {
  if (!data_types::is_valid(destination) || !data_types::is_valid(source)) return false;
  const std::size_t destination_size = type_table[destination].size;
  const std::size_t source_size = type_table[source].size;
  if (is_float(source)) return is_float(destination);
  if (is_signed(source)) return is_signed(destination) && destination_size >= source_size;
  if (is_signed(destination)) return destination_size > source_size;
  return destination_size >= source_size;
}

/// Throws std::invalid_argument "Invalid data type code <code> for channel \"<channel>\""
/// unless is_valid(type). Used by the layout and the stream before any table is indexed.
void require_valid_type(data_types::enum_t type, const std::string& channel);

}  // namespace detail
}  // namespace zykio

#endif  // ZYKIO_DATA_TYPES_HPP
