#include "channel_table.hpp"

namespace zykconvert {

std::string channel::type_text() const {
  return std::string(zykio::data_types::names[type]) + "[" + std::to_string(arity) + "]";
}

void channel_table::add(const std::string& name, zykio::data_types::enum_t type,
                        std::uint64_t arity) {
  if (!zykio::data_types::is_valid(type)) {
    throw std::invalid_argument("invalid type code " + std::to_string(type) + " for " +
                                quoted_channel(name));
  }
  if (find(name) != nullptr) throw std::invalid_argument(quoted_channel(name) + " appears twice");
  channels_.push_back({name, type, arity, record_size_});
  record_size_ += channels_.back().bytes();
}

const channel* channel_table::find(const std::string& name) const {
  for (const channel& c : channels_) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

bool channel_table::operator==(const channel_table& other) const {
  if (channels_.size() != other.channels_.size()) return false;
  for (std::size_t i = 0; i < channels_.size(); ++i) {
    const channel& a = channels_[i];
    const channel& b = other.channels_[i];
    if (a.name != b.name || a.type != b.type || a.arity != b.arity) return false;
  }
  return true;
}

std::string quoted_channel(const std::string& name) {
  return "channel \"" + name + "\"";
}

}  // namespace zykconvert
