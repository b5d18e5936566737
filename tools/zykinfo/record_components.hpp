// zykinfo: the elements of a record, one entry per channel component, in table order.
#ifndef ZYKINFO_RECORD_COMPONENTS_HPP
#define ZYKINFO_RECORD_COMPONENTS_HPP

#include <zykio/zyk_layout.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/component_names.hpp"

namespace zykinfo {

struct record_component {
  std::string name;                ///< "Position.x"
  zykio::data_types::enum_t type;  ///< the channel's type
  std::uint64_t offset;            ///< byte offset of this element in the record
};

/// Appends the components of the channel `name` of `layout` (which must hold it).
inline void append_channel_components(std::vector<record_component>& components,
                                      const zykio::zyk_layout& layout, const std::string& name) {
  const zykio::zyk_channel& channel = layout.get_channel(name);
  for (std::uint64_t j = 0; j < channel.arity; ++j) {
    components.push_back({zyktools::component_name(name, channel.arity, j), channel.type,
                          channel.offset + j * zykio::data_types::sizes[channel.type]});
  }
}

inline std::vector<record_component> record_components(const zykio::zyk_layout& layout) {
  std::vector<record_component> components;
  for (std::uint64_t i = 0; i < layout.num_channels(); ++i) {
    append_channel_components(components, layout, layout.get_channel_name(i));
  }
  return components;
}

}  // namespace zykinfo

#endif  // ZYKINFO_RECORD_COMPONENTS_HPP
