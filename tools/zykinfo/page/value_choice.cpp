/*
 * Decides which values a page offers for colouring. A sequence's tables can first be merged by
 * add_new_channels; choose_values then makes a list of names, given or by default, and expands
 * each into one length or one value per component. The ranges are left inverted for the survey to
 * fill.
 */
#include "value_choice.hpp"

#include <algorithm>
#include <stdexcept>

#include "tools/common/component_names.hpp"

namespace zykinfo {
namespace {

// The channel a name in --color-channels stands for: "|Velocity|" is Velocity's length.
bool is_length_name(const std::string& name) {
  // The size test turns away "|" and "||", so a channel name cut from between the bars is never
  // empty.
  return name.size() > 2 && name.front() == '|' && name.back() == '|';
}

}  // namespace

void add_new_channels(zykio::zyk_layout& all, const zykio::zyk_layout& table) {
  for (std::uint64_t i = 0; i < table.num_channels(); ++i) {
    const std::string& name = table.get_channel_name(i);
    if (all.has_channel(name)) continue;
    const zykio::zyk_channel& c = table.get_channel(name);
    // The offset is that of `table` and says nothing about other frames' records; plan_records
    // takes offsets from each file's own layout.
    all.add_channel(name, c.type, c.arity, c.offset);
  }
}

std::vector<value_choice> choose_values(const zykio::zyk_layout& layout, const std::string& file,
                                        bool names_given, const std::vector<std::string>& given) {
  std::vector<std::string> names;
  if (names_given) {
    for (const std::string& name : given) {
      const std::string channel = is_length_name(name) ? name.substr(1, name.size() - 2) : name;
      if (!layout.has_channel(channel)) {
        throw std::runtime_error(file + ": there is no channel named \"" + channel +
                                 "\" to colour by");
      }
      // Repeats are dropped by exact text, so "Velocity" and "|Velocity|" can both stay.
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  } else {
    // Every channel of one component, and the length of every other vector (a speed).
    for (std::uint64_t i = 0; i < layout.num_channels(); ++i) {
      const std::string& name = layout.get_channel_name(i);
      const std::uint64_t arity = layout.get_channel(name).arity;
      if (arity == 1) names.push_back(name);
      if (arity > 1 && name != "Position" && name != "Color") names.push_back("|" + name + "|");
    }
  }
  std::vector<value_choice> values;
  for (const std::string& name : names) {
    const bool length = is_length_name(name);
    const std::string channel = length ? name.substr(1, name.size() - 2) : name;
    const zykio::zyk_channel& c = layout.get_channel(channel);
    if (length) {
      values.push_back({name, channel, true, c.type});
      continue;
    }
    // A vector named without bars gives a value for each component: "Velocity" of arity 3 gives
    // three, with components 0 to 2.
    for (std::uint64_t j = 0; j < c.arity; ++j) {
      values.push_back({zyktools::component_name(channel, c.arity, j), channel, false, c.type, j});
    }
  }
  return values;
}

}  // namespace zykinfo
