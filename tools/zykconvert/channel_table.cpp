/*
 * Keeps a list of channels in step with a zykio layout: the layout decides type, arity and offset,
 * and the list adds access by index and the names.
 */
#include "channel_table.hpp"

namespace zykconvert {

std::string channel::type_text() const {
  return std::string(zykio::data_types::names[type]) + "[" + std::to_string(arity) + "]";
}

void channel_table::add(const std::string& name, zykio::data_types::enum_t type,
                        std::uint64_t arity) {
  // The layout goes first because it may throw; channels_ has not grown then. Passing the current
  // size as the offset puts the channel right behind the last one.
  layout_.add_channel(name, type, arity, layout_.size());
  const zykio::zyk_channel& placed = layout_.get_channel(name);
  channels_.push_back({name, placed.type, placed.arity, placed.offset});
}

const channel* channel_table::find(const std::string& name) const {
  for (const channel& c : channels_) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// Offsets are not compared, since they follow from the types and arities before them.
bool channel_table::operator==(const channel_table& other) const {
  if (channels_.size() != other.channels_.size()) return false;
  for (std::size_t i = 0; i < channels_.size(); ++i) {
    const channel& a = channels_[i];
    const channel& b = other.channels_[i];
    if (a.name != b.name || a.type != b.type || a.arity != b.arity) return false;
  }
  return true;
}

}  // namespace zykconvert
