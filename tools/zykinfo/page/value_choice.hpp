// zykinfo --html: the values a page can colour by, chosen from the channels of its files.
#ifndef ZYKINFO_VALUE_CHOICE_HPP
#define ZYKINFO_VALUE_CHOICE_HPP

#include <zykio/zyk_layout.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zykinfo {

/// A value the page can colour by: one component of a channel, or the length of a vector
/// channel; and its range over the drawable records of every frame.
struct value_choice {
  std::string name;  ///< "Density", "Velocity.x" or "|Velocity|"
  std::string channel;
  bool length = false;
  zykio::data_types::enum_t type = zykio::data_types::float32;
  std::uint64_t component = 0;  ///< of the channel, when not a length
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
};

/// Adds to `all` the channels of `table` that it lacks, in table order: the channels of a
/// sequence whose frames have different tables, the first frame's first.
void add_new_channels(zykio::zyk_layout& all, const zykio::zyk_layout& table);

/// The values of a page whose first file is `file`, of channels `layout`: those of the
/// channels `names` when `names_given` ("|Velocity|" names Velocity's length), else of every
/// channel of arity 1 and the length of every other vector but Position and Color. Throws
/// std::runtime_error when a named channel is not in the table.
std::vector<value_choice> choose_values(const zykio::zyk_layout& layout, const std::string& file,
                                        bool names_given, const std::vector<std::string>& names);

}  // namespace zykinfo

#endif  // ZYKINFO_VALUE_CHOICE_HPP
