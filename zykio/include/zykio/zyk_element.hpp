// zykio/zyk_element.hpp: one element of a record, whatever its channel's type.
//
// A bound variable of a reader takes its channel converted into the variable's own type; a
// caller that wants every channel as it is stored, whatever its type (a dump, statistics),
// reads the raw record and looks at its elements here:
//
//   const char* record = in.read_next_record();
//   const zykio::zyk_channel& c = in.get_layout().get_channel("ID");
//   double id = zykio::element_as_double(c.type, record + c.offset);
//   zykio::visit_element(c.type, record + c.offset, [](auto value) { ... });
//
// visit_element hands the element over as the C++ type that stores it (std::int8_t ...
// std::uint64_t, float, double); a float16 comes as its exact float value.
#ifndef ZYKIO_ZYK_ELEMENT_HPP
#define ZYKIO_ZYK_ELEMENT_HPP

#include <zykio/data_types.hpp>
#include <zykio/zyk_converter.hpp>
#include <zykio/zyk_read_converter.hpp>

#include <Imath/half.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace zykio {
namespace detail {

/// visit_element for the codes from Code on; type is valid.
template <std::size_t Code, class F>
decltype(auto) visit_element_from(data_types::enum_t type, const unsigned char* element, F& f) {
  if constexpr (Code + 1 < data_types::type_count) {
    if (type != static_cast<data_types::enum_t>(Code)) {
      return visit_element_from<Code + 1>(type, element, f);
    }
  }
  using stored = data_types::element_type_t<static_cast<data_types::enum_t>(Code)>;
  if constexpr (std::is_same_v<stored, Imath::half>) {
    return f(static_cast<float>(load_element<stored>(element)));
  } else {
    return f(load_element<stored>(element));
  }
}

}  // namespace detail

/// Calls f with the element of channel type `type` stored at `element` (any alignment) and
/// returns what f returns; f takes every stored type and returns the same type for each.
/// Throws std::invalid_argument "Invalid data type code <code>" unless type is 0..10.
template <class F>
decltype(auto) visit_element(data_types::enum_t type, const void* element, F&& f) {
  if (!data_types::is_valid(type)) {
    throw std::invalid_argument("Invalid data type code " + std::to_string(type));
  }
  return detail::visit_element_from<0>(type, static_cast<const unsigned char*>(element), f);
}

/// The element as a double: exact for every type but 64-bit integers beyond 2^53, which
/// round to the nearest double. Throws as visit_element.
inline double element_as_double(data_types::enum_t type, const void* element) {
  return visit_element(type, element, [](auto value) { return static_cast<double>(value); });
}

}  // namespace zykio

#endif  // ZYKIO_ZYK_ELEMENT_HPP
