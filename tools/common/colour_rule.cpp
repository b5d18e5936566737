/*
 * Tests a channel's name, arity and type in turn, and the first mismatch gives 0.
 */
#include "colour_rule.hpp"

namespace zyktools {

double colour_full(const std::string& name, zykio::data_types::enum_t type, std::uint64_t arity) {
  if (name != colour_channel) return 0;
  bool colour_arity = false;
  for (const std::uint64_t a : colour_arities) colour_arity = colour_arity || a == arity;
  if (!colour_arity) return 0;
  for (const colour_type& t : colour_types) {
    if (t.type == type) return t.full;
  }
  // An int16 "Color" of arity 3 ends here.
  return 0;
}

}  // namespace zyktools
