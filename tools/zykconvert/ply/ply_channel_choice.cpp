#include "ply_channel_choice.hpp"

#include <zykio/zyk_format.hpp>

#include <algorithm>
#include <string_view>

#include "tools/common/colour_rule.hpp"
#include "tools/zykconvert/conversion_error.hpp"

namespace zykconvert {
namespace {

using zykio::data_types::enum_t;

constexpr std::size_t max_name = zykio::zyk_format::name_length;  // bytes a ZYK name keeps

// "Velocity" of "Velocity_x"; empty when the name has no such prefix.
std::string prefix_of(const std::string& name) {
  const auto underscore = name.find_last_of('_');
  if (underscore == std::string::npos || underscore == 0 || underscore + 1 == name.size())
    return std::string();
  return name.substr(0, underscore);
}

// Properties that other programs name "scalar_<what>" are one value each.
bool kept_by_name(const std::string& name) {
  return name.rfind("scalar_", 0) == 0;
}

// A channel the vertex properties make: its name and its properties, in record order.
struct planned_channel {
  std::string name;
  std::vector<std::size_t> members;
};

// The channels of the usual property names (x y z first), each from the first unclaimed
// scalar property of each of its names, in any order in the file, while no property of the
// channel's own name (or <name>_<suffix>) is there, and no other property shares the prefix
// of one of its names. red green blue beside Color_x Color_y Color_z are our viewers'
// copy: claimed and left out.
void plan_usual_names(const std::vector<ply_element_property>& props, std::vector<bool>& claimed,
                      std::vector<planned_channel>& planned) {
  auto find = [&](const std::string& name) {
    for (std::size_t i = 0; i < props.size(); ++i) {
      if (!claimed[i] && props[i].name == name) return i;
    }
    return props.size();
  };
  auto owned_by_others = [&](const std::string& channel) {
    for (std::size_t i = 0; i < props.size(); ++i) {
      if (!claimed[i] && (props[i].name == channel || prefix_of(props[i].name) == channel))
        return true;
    }
    return false;
  };
  // Whether a property outside `members` shares a member's prefix (velocity_3 beside
  // velocity_0 velocity_1 velocity_2): then the run is a channel of another arity.
  auto longer_run = [&](const std::vector<std::size_t>& members) {
    for (const std::size_t m : members) {
      const std::string prefix = prefix_of(props[m].name);
      if (prefix.empty()) continue;
      for (std::size_t i = 0; i < props.size(); ++i) {
        if (!claimed[i] && prefix_of(props[i].name) == prefix &&
            std::find(members.begin(), members.end(), i) == members.end())
          return true;
      }
    }
    return false;
  };
  auto planned_already = [&](const std::string& channel) {
    return std::any_of(planned.begin(), planned.end(),
                       [&](const planned_channel& p) { return p.name == channel; });
  };
  const bool our_color = find("Color_x") < props.size() && find("Color_y") < props.size() &&
                         find("Color_z") < props.size();
  for (const named_properties& usual : usual_property_names()) {
    std::vector<std::size_t> members;
    for (const char* name : usual.properties) members.push_back(find(name));
    if (std::count(members.begin(), members.end(), props.size()) > 0 || longer_run(members))
      continue;
    const std::string channel = usual.channel;
    const bool viewer_copy = channel == zyktools::colour_channel && our_color;
    if (!viewer_copy && channel != "Position" &&
        (planned_already(channel) || owned_by_others(channel))) {
      continue;
    }
    for (const std::size_t k : members) claimed[k] = true;
    if (!viewer_copy) planned.push_back({channel, members});
  }
}

// Neighbouring unclaimed properties that share a prefix before their last underscore
// (Velocity_x Velocity_y ...) make one channel named by it; any other makes a channel of
// arity 1.
void plan_other_channels(const std::vector<ply_element_property>& props,
                         const std::vector<bool>& claimed, std::vector<planned_channel>& planned) {
  for (std::size_t i = 0; i < props.size();) {
    if (claimed[i]) {
      ++i;
      continue;
    }
    const std::string prefix = kept_by_name(props[i].name) ? "" : prefix_of(props[i].name);
    std::size_t j = i + 1;
    while (!prefix.empty() && j < props.size() && !claimed[j] &&
           prefix_of(props[j].name) == prefix) {
      ++j;
    }
    std::vector<std::size_t> members;
    for (std::size_t k = i; k < j; ++k) members.push_back(k);
    planned.push_back({members.size() > 1 ? prefix : props[i].name, members});
    i = j;
  }
}

// Adds the channel to the table (float64 when its properties differ in type) and points
// its properties at their places in the record.
void add_planned_channel(channel_table& table, std::vector<ply_element_property>& props,
                         const planned_channel& planned, const std::string& file_name) {
  const std::string& name = planned.name;
  const std::vector<std::size_t>& members = planned.members;
  if (name.size() > max_name) {
    throw conversion_error(file_name, "property \"" + props[members.front()].name +
                                          "\" gives a channel name longer than 32 bytes");
  }
  if (table.find(name) != nullptr) {
    throw conversion_error(file_name,
                           "the vertex properties give " + quoted_channel(name) + " twice");
  }
  const ply_type first = props[members.front()].type;
  const bool same = std::all_of(members.begin(), members.end(),
                                [&](std::size_t k) { return props[k].type == first; });
  const enum_t type = same ? zyk_type_of(first) : zykio::data_types::float64;
  table.add(name, type, members.size());
  const channel& c = table.channels().back();
  for (std::size_t i = 0; i < members.size(); ++i) {
    ply_element_property& p = props[members[i]];
    p.how = same ? ply_store::copy : ply_store::to_float64;
    p.channel = table.size() - 1;
    p.offset = c.offset + i * c.element_size();
  }
}

}  // namespace

std::optional<channel_table> table_from_comments(
    const std::vector<std::vector<std::string>>& table_lines, const ply_element& vertex,
    const std::string& file_name) {
  channel_table candidate;
  // The comments can describe no more elements than there are properties; checked before a
  // channel is expanded into its properties (an arity may be in the billions).
  std::uint64_t elements = 0;
  for (const std::vector<std::string>& words : table_lines) {
    std::uint64_t arity = 0;
    if (words.size() != 6 || !parse_header_count(words[5], arity) || arity == 0)
      return std::nullopt;
    if (arity > vertex.properties.size() - elements) return std::nullopt;
    elements += arity;
    const auto* name = std::find(zykio::data_types::names.begin(), zykio::data_types::names.end(),
                                 std::string_view(words[4]));
    if (name == zykio::data_types::names.end()) return std::nullopt;
    const auto type = static_cast<enum_t>(name - zykio::data_types::names.begin());
    if (candidate.find(words[3]) != nullptr || words[3].size() > max_name) return std::nullopt;
    candidate.add(words[3], type, arity);
  }
  std::vector<ply_property> expected;
  try {
    expected = vertex_properties(candidate, file_name);
  } catch (const conversion_error&) {
    return std::nullopt;
  }
  if (expected.size() != vertex.properties.size()) return std::nullopt;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ply_element_property& p = vertex.properties[i];
    if (p.is_list || p.name != expected[i].name || p.type != expected[i].type) return std::nullopt;
  }
  return candidate;
}

void place_comment_channels(ply_element& vertex, const channel_table& candidate,
                            const std::string& file_name) {
  const std::vector<ply_property> expected = vertex_properties(candidate, file_name);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ply_element_property& p = vertex.properties[i];
    const ply_property& e = expected[i];
    const channel& c = candidate[e.channel];
    p.how = e.viewer_copy                          ? ply_store::skip
            : c.type == zykio::data_types::float16 ? ply_store::to_float16
                                                   : ply_store::copy;
    p.channel = e.channel;
    p.offset = c.offset + e.component * c.element_size();
  }
}

channel_table group_properties(ply_element& vertex, const std::string& file_name) {
  const std::vector<ply_element_property>& props = vertex.properties;
  std::vector<bool> claimed(props.size());
  for (std::size_t i = 0; i < props.size(); ++i) claimed[i] = props[i].is_list;
  std::vector<planned_channel> planned;
  plan_usual_names(props, claimed, planned);
  if (planned.empty() || planned.front().name != "Position") {
    throw conversion_error(file_name, "no x y z vertex properties");
  }
  plan_other_channels(props, claimed, planned);
  std::stable_sort(planned.begin() + 1, planned.end(),
                   [](const planned_channel& a, const planned_channel& b) {
                     return a.members.front() < b.members.front();
                   });
  channel_table table;
  for (const planned_channel& channel : planned) {
    add_planned_channel(table, vertex.properties, channel, file_name);
  }
  return table;
}

}  // namespace zykconvert
