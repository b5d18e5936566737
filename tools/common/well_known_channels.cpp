/*
 * Searches the static channel table by exact name; returned pointers stay valid for the whole
 * program.
 */
#include "well_known_channels.hpp"

namespace zyktools {

const well_known_channel* find_well_known(const std::string& name) {
  for (const well_known_channel& c : well_known_channels) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

const well_known_channel* find_by_vdb_name(const std::string& attribute) {
  for (const well_known_channel& c : well_known_channels) {
    // Opacity and UV have a null vdb, which must not reach the string comparison.
    if (c.vdb != nullptr && attribute == c.vdb) return &c;
  }
  return nullptr;
}

turning turning_of(const std::string& name) {
  const well_known_channel* c = find_well_known(name);
  // "P" gives none here, since only ZYK names match.
  return c == nullptr ? turning::none : c->turns;
}

}  // namespace zyktools
