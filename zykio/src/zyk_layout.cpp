/*
 * Keeps channels in a map for lookup by name and in a list for their order, and sums their sizes
 * into the record size.
 */
#include <zykio/zyk_layout.hpp>

#include <stdexcept>

namespace zykio {

void zyk_layout::add_channel(const std::string& name, data_types::enum_t type, std::uint64_t arity,
                             std::uint64_t offset) {
  // Checked before anything changes, so a refused duplicate leaves the layout as it was.
  if (channel_map.count(name) != 0) {
    throw std::runtime_error("Duplicate channel \"" + name + "\" detected");
  }
  detail::require_valid_type(type, name);
  channel_map.emplace(name, zyk_channel{offset, arity, type});
  channel_names.push_back(name);
  // A 4-byte type with arity 3 adds 12; the offset plays no part.
  record_size += data_types::sizes[type] * arity;
}

bool zyk_layout::has_channel(const std::string& name) const {
  return channel_map.count(name) != 0;
}

const zyk_channel& zyk_layout::get_channel(const std::string& name) const {
  const auto found = channel_map.find(name);
  if (found == channel_map.end()) {
    throw std::out_of_range("There is no channel named \"" + name + "\"");
  }
  return found->second;
}

const std::string& zyk_layout::get_channel_name(std::uint64_t index) const {
  return channel_names[index];
}

void zyk_layout::clear() {
  channel_map.clear();
  channel_names.clear();
  record_size = 0;
}

}  // namespace zykio
