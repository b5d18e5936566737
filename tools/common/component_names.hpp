// Tools: names of the components of a channel, for zykinfo's --stats and --dump and for
// zykconvert's PLY properties.
//
// A channel of arity 1 is named as it is ("Density"); arities 2, 3 and 4 get the suffixes
// x y z w in turn ("Position.x", "Velocity_x"); any other arity numbers its elements from 0
// ("Weights.0", "Weights_1", ...).
#ifndef ZYKTOOLS_COMPONENT_NAMES_HPP
#define ZYKTOOLS_COMPONENT_NAMES_HPP

#include <cstdint>
#include <string>

namespace zyktools {

/// The suffix of component `index` of a channel of `arity` (arity > 1): "x".."w" or a number.
inline std::string component_suffix(std::uint64_t arity, std::uint64_t index) {
  if (arity <= 4) return std::string(1, "xyzw"[index]);
  return std::to_string(index);
}

/// The name of component `index`: the channel's own for arity 1, else channel, separator
/// and suffix.
inline std::string component_name(const std::string& channel, std::uint64_t arity,
                                  std::uint64_t index, const char* separator = ".") {
  if (arity == 1) return channel;
  return channel + separator + component_suffix(arity, index);
}

}  // namespace zyktools

#endif  // ZYKTOOLS_COMPONENT_NAMES_HPP
