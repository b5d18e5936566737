// zykinfo: names of the components of a channel, shared by --stats and --dump.
//
// A channel of arity 1 is named as it is ("Density"); arities 2, 3 and 4 get the suffixes
// .x .y .z .w in turn ("Position.x"); any other arity numbers its elements from 0
// ("Weights.0", "Weights.1", ...).
#ifndef ZYKINFO_COMPONENT_NAMES_HPP
#define ZYKINFO_COMPONENT_NAMES_HPP

#include <cstdint>
#include <string>

namespace zykinfo {

inline std::string component_name(const std::string& channel, std::uint64_t arity,
                                  std::uint64_t index) {
  if (arity == 1) return channel;
  if (arity <= 4) return channel + "." + "xyzw"[index];
  return channel + "." + std::to_string(index);
}

}  // namespace zykinfo

#endif  // ZYKINFO_COMPONENT_NAMES_HPP
