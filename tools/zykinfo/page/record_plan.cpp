/*
 * Resolves channel names to element types and offsets once per file, from that file's own layout,
 * so that reading a record needs no lookup by name.
 */
#include "record_plan.hpp"

#include <algorithm>
#include <string>

namespace zykinfo {
namespace {

std::vector<record_component> components_of(const zykio::zyk_layout& layout,
                                            const std::string& channel) {
  std::vector<record_component> components;
  append_channel_components(components, layout, channel);
  return components;
}

}  // namespace

record_plan plan_records(const zykio::zyk_ifstream& in, const std::vector<value_choice>& values) {
  const zykio::zyk_layout& layout = in.get_layout();
  const std::string& file = in.get_file_name();
  const drawn_channels drawn = find_drawn_channels(layout, file);
  record_plan plan;
  plan.record_size = in.record_size();
  const std::vector<record_component> position = components_of(layout, "Position");
  // This copy has no bound of its own: Position must have exactly three components by now to fit
  // plan.position.
  std::copy(position.begin(), position.end(), plan.position);
  if (drawn.has_color) {
    plan.has_color = true;
    plan.color_scale = drawn.color_scale;
    // Red, green and blue; an alpha is not drawn.
    const std::vector<record_component> color = components_of(layout, "Color");
    std::copy(color.begin(), color.begin() + 3, plan.color);
  }
  // A value whose channel or component the file lacks gets no elements.
  for (const value_choice& v : values) {
    // Each value gets an entry, even an empty one, because readers pair plan.values[v] with
    // values[v]. For Density and Velocity.y in a file without Density, the entries are {} and the
    // y element.
    std::vector<record_component> all;
    if (layout.has_channel(v.channel)) all = components_of(layout, v.channel);
    if (v.length) {
      plan.values.push_back(all);
    } else if (v.component < all.size()) {
      plan.values.push_back({all[v.component]});
    } else {
      plan.values.push_back({});
    }
  }
  // An ID of several components is passed over; sample_key then hashes the record's index.
  if (layout.has_channel("ID") && layout.get_channel("ID").arity == 1) {
    plan.has_id = true;
    plan.id = components_of(layout, "ID").front();
  }
  return plan;
}

}  // namespace zykinfo
