// The compatibility rule as a table of its 121 facts, written out by hand: the tests of the
// rule itself and of both streams' bind check against it.
#ifndef ZYKIO_TESTS_COMPATIBILITY_TABLE_HPP
#define ZYKIO_TESTS_COMPATIBILITY_TABLE_HPP

#include <zykio/data_types.hpp>

#include <cstddef>
#include <utility>

namespace zyk_test {

// Rows by source, columns by destination, both in code order ('Y': the pair is compatible):
// int16 int32 int64 float16 float32 float64 uint16 uint32 uint64 int8 uint8.
inline constexpr const char* compatibility_rows[zykio::data_types::type_count] = {
    /* int16   */ "YYYYYY-----",
    /* int32   */ "-YY-YY-----",
    /* int64   */ "--Y--Y-----",
    /* float16 */ "---YYY-----",
    /* float32 */ "---YYY-----",
    /* float64 */ "---YYY-----",
    /* uint16  */ "-YY-YYYYY--",
    /* uint32  */ "--Y--Y-YY--",
    /* uint64  */ "--------Y--",
    /* int8    */ "YYYYYY---Y-",
    /* uint8   */ "YYYYYYYYY-Y",
};

/// What the table says of values of type code `source` written into a `destination` channel
/// (both codes 0..10).
inline bool compatible(int destination, int source) {
  return compatibility_rows[source][destination] == 'Y';
}

template <class F, std::size_t... Code>
void for_each_element_type_of(F& f, std::index_sequence<Code...>) {
  (f(static_cast<zykio::data_types::element_type_t<static_cast<zykio::data_types::enum_t>(Code)>*>(
       nullptr)),
   ...);
}

/// Calls f with a null T* for each of the eleven element types T, in code order, so that a
/// test can bind every caller type.
template <class F>
void for_each_element_type(F&& f) {
  for_each_element_type_of(f, std::make_index_sequence<zykio::data_types::type_count>{});
}

}  // namespace zyk_test

#endif  // ZYKIO_TESTS_COMPATIBILITY_TABLE_HPP
