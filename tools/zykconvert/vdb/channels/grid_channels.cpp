#include "grid_channels.hpp"

#include <openvdb/points/AttributeArrayString.h>
#include <openvdb/points/AttributeGroup.h>

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "attribute_kind.hpp"
#include "tools/zykconvert/conversion_error.hpp"
#include "tools/zykconvert/vdb/checked_read/damaged_grid.hpp"
#include "tools/zykconvert/vdb/vdb_attributes.hpp"
#include "tools/zykconvert/vdb/vdb_points.hpp"

namespace zykconvert {
namespace vdb {

namespace {

using namespace openvdb;
using zykio::data_types::enum_t;
using warning = std::function<void(const std::string&)>;

// Builds one grid's channels: the writer's table from the metadata, else one made from the
// attributes.
class channel_builder {
 public:
  channel_builder(const points::PointDataGrid& grid, const std::string& path)
      : grid(grid), path(path) {}

  grid_channels build(const warning& warn) {
    const auto first = grid.tree().cbeginLeaf();
    const points::AttributeSet::Descriptor* descriptor =
        first ? &first->attributeSet().descriptor() : nullptr;
    if (table_from_metadata(descriptor)) {
      if (descriptor != nullptr) warn_unconverted(*descriptor, warn);
    } else {
      table_from_attributes(descriptor, warn);
    }
    return {table, sources};
  }

 private:
  // The table the writer kept in the grid's metadata, when every attribute it names is there
  // with the type the writer gives it. False otherwise (nothing changed).
  bool table_from_metadata(const points::AttributeSet::Descriptor* descriptor) {
    const auto count_meta = grid.getMetadata<Int64Metadata>(count_key);
    if (!count_meta || count_meta->value() < 1) return false;
    channel_table candidate;
    std::vector<source_channel> chosen;
    for (std::int64_t i = 0; i < count_meta->value(); ++i) {
      if (!add_metadata_channel(static_cast<std::size_t>(i), descriptor, candidate, chosen)) {
        return false;
      }
    }
    if (candidate.find("Position") == nullptr || chosen_attribute(chosen, "Position") != "P") {
      return false;
    }
    if (descriptor != nullptr && !strides_match(chosen, *descriptor)) return false;
    table = candidate;
    sources = chosen;
    return true;
  }

  // Channel i of the metadata's table, added to `candidate` and `chosen`; false when the
  // entry is incomplete or its attribute is missing or of another type.
  bool add_metadata_channel(std::size_t i, const points::AttributeSet::Descriptor* descriptor,
                            channel_table& candidate, std::vector<source_channel>& chosen) const {
    const auto name = grid.getMetadata<StringMetadata>(channel_key(i, "name"));
    const auto type = grid.getMetadata<StringMetadata>(channel_key(i, "type"));
    const auto arity = grid.getMetadata<Int64Metadata>(channel_key(i, "arity"));
    const auto attribute = grid.getMetadata<StringMetadata>(channel_key(i, "attribute"));
    if (!name || !type || !arity || !attribute || arity->value() < 1 ||
        std::uint64_t(arity->value()) > most_values_a_point) {
      return false;
    }
    const auto* found =
        std::find(zykio::data_types::names.begin(), zykio::data_types::names.end(), type->value());
    if (found == zykio::data_types::names.end()) return false;
    const auto code = static_cast<enum_t>(found - zykio::data_types::names.begin());
    const auto storage = storage_for(code);
    if (!storage || candidate.find(name->value()) != nullptr) return false;
    const auto kind = metadata_channel_kind(*storage, code, *name, *arity, *attribute, descriptor);
    if (!kind) return false;
    candidate.add(name->value(), code, std::uint64_t(arity->value()));
    chosen.push_back({candidate.channels().back(), attribute->value(), *kind});
    return true;
  }

  // How a channel of the metadata's table is read: a colour of integers from Cd of floats 0..1
  // (older files keep it as int16), any other from the attribute type its storage gives;
  // nothing when the grid's attribute is of another type.
  static std::optional<value_kind> metadata_channel_kind(
      storage storage, enum_t code, const StringMetadata& name, const Int64Metadata& arity,
      const StringMetadata& attribute, const points::AttributeSet::Descriptor* descriptor) {
    const auto values = std::uint64_t(arity.value());
    if (integer_colour_full(name.value(), code, values) != 0 &&
        (descriptor == nullptr ||
         has_attribute(*descriptor, attribute.value(),
                       points::TypedAttributeArray<Vec3f>::attributeType()))) {
      return value_kind::integer_color;
    }
    const NamePair array_type = attribute_type(storage, is_vector(storage, values));
    if (descriptor != nullptr && !has_attribute(*descriptor, attribute.value(), array_type)) {
      return std::nullopt;
    }
    return kind_of(array_type);
  }

  // The grid has `attribute` of `type` (P may be the float vector of any codec).
  static bool has_attribute(const points::AttributeSet::Descriptor& descriptor,
                            const std::string& attribute, const NamePair& type) {
    const std::size_t index = descriptor.find(attribute);
    if (index == points::AttributeSet::INVALID_POS || index >= descriptor.size()) return false;
    return descriptor.type(index) == type ||
           (attribute == "P" && descriptor.type(index).first == "vec3s");
  }

  void warn_unconverted(const points::AttributeSet::Descriptor& descriptor,
                        const warning& warn) const {
    for (const auto& entry : descriptor.map()) {
      if (std::none_of(sources.begin(), sources.end(),
                       [&](const source_channel& c) { return c.attribute == entry.first; })) {
        warn(path + ": attribute \"" + entry.first + "\" left out: not in the ZYK channel table");
      }
    }
  }

  static std::string chosen_attribute(const std::vector<source_channel>& chosen,
                                      const std::string& name) {
    for (const source_channel& c : chosen) {
      if (c.target.name == name) return c.attribute;
    }
    return {};
  }

  bool strides_match(const std::vector<source_channel>& chosen,
                     const points::AttributeSet::Descriptor& descriptor) const {
    const auto first = grid.tree().cbeginLeaf();
    for (const source_channel& c : chosen) {
      const points::AttributeArray& array =
          first->constAttributeArray(descriptor.find(c.attribute));
      // In 64 bits: an arity past 2^32 must not match a stride by its low bits.
      const std::uint64_t stride = is_vector_kind(c.kind) ? 1 : c.target.arity;
      if (!array.hasConstantStride() || array.stride() != stride) return false;
      if (is_vector_kind(c.kind) && c.target.arity != 3) return false;
    }
    return true;
  }

  // The table read from the attributes themselves: P first, then the others in order, then
  // each group as a uint8 channel of 0 and 1. P is Position, v Velocity and so on (see
  // vdb_points.hpp); an attribute whose own name another one's channel takes (Velocity
  // beside v) is read under its name with the first free suffix _2, _3, ..., with a warning.
  void table_from_attributes(const points::AttributeSet::Descriptor* descriptor,
                             const warning& warn) {
    if (descriptor == nullptr) {
      table.add("Position", zykio::data_types::float32, 3);
      return;
    }
    const auto first = grid.tree().cbeginLeaf();
    const auto attributes = attributes_position_first(*descriptor);
    std::set<std::string> claimed;  // the channels of P, v, Cd, id and density
    for (const auto& entry : attributes) {
      if (channel_name(entry.second) != entry.second) {
        claimed.insert(channel_name(entry.second));
      }
    }
    for (const auto& [index, attribute] : attributes) {
      const points::AttributeArray& array = first->constAttributeArray(index);
      if (points::isGroup(array)) continue;  // its groups follow, by name
      const NamePair type = descriptor->type(index);
      const auto kind = kind_of(type);
      const std::string reason = left_out_reason(array, type, kind.has_value());
      if (!reason.empty() && attribute == "P") {  // the positions cannot be left out
        throw conversion_error(path,
                               damaged_points_grid("attribute \"P\" cannot be read: " + reason));
      }
      if (!reason.empty()) {
        warn(path + ": attribute \"" + attribute + "\" left out: " + reason);
        continue;
      }
      std::string name = channel_name(attribute);
      if (name == attribute && claimed.count(name) != 0) {
        name = free_name(name);
        warn(path + ": attribute \"" + attribute + "\" read as channel \"" + name + "\": \"" +
             attribute + "\" is the channel of attribute \"" + attribute_name(attribute) + "\"");
      } else if (table.find(name) != nullptr) {
        name = free_name(name);
      }
      const std::uint64_t arity = is_vector_kind(*kind) ? 3 : array.stride();
      table.add(name, natural_type(*kind, type), arity);
      sources.push_back({table.channels().back(), attribute, *kind});
    }
    for (const auto& entry : descriptor->groupMap()) add_group(entry.first, warn);
  }

  // Why an attribute that is not a group is left out; empty when it is read.
  static std::string left_out_reason(const points::AttributeArray& array, const NamePair& type,
                                     bool known) {
    if (points::isString(array)) return "it is a string attribute; no ZYK channel type holds text";
    if (!known) return "its values are " + type.first + ", which no ZYK channel type holds";
    if (!array.hasConstantStride()) {
      return "its points have differing numbers of values; a ZYK channel has one arity";
    }
    if (array.stride() > most_values_a_point) {
      return "its points have " + std::to_string(array.stride()) +
             " values each; zykconvert converts at most " + std::to_string(most_values_a_point);
    }
    return {};
  }

  void add_group(const std::string& group, const warning& warn) {
    std::string name = group;
    if (table.find(name) != nullptr) {
      name = free_name(name);
      warn(path + ": group \"" + group + "\" read as channel \"" + name + "\": a channel \"" +
           group + "\" is there already");
    }
    table.add(name, zykio::data_types::uint8, 1);
    sources.push_back({table.channels().back(), group, value_kind::group});
  }

  // `name` with the first suffix _2, _3, ... that no channel has.
  std::string free_name(const std::string& name) const {
    for (int n = 2;; ++n) {
      const std::string candidate = name + "_" + std::to_string(n);
      if (table.find(candidate) == nullptr) return candidate;
    }
  }

  // The attributes (index, name) in the grid's order, with P, a vector of floats, first.
  // Every name's index has a type: the checked read refused any other descriptor.
  std::vector<std::pair<std::size_t, std::string>> attributes_position_first(
      const points::AttributeSet::Descriptor& descriptor) const {
    std::vector<std::pair<std::size_t, std::string>> attributes;
    for (const auto& [name, index] : descriptor.map()) attributes.push_back({index, name});
    std::sort(attributes.begin(), attributes.end());
    const std::size_t p = descriptor.find("P");
    if (p == points::AttributeSet::INVALID_POS) {
      throw conversion_error(path, "points grid has no P");
    }
    const auto p_kind = kind_of(descriptor.type(p));
    if (!p_kind || (*p_kind != value_kind::vec3f && *p_kind != value_kind::vec3d)) {
      throw conversion_error(path, "attribute \"P\" is not a vector of floats");
    }
    std::stable_partition(attributes.begin(), attributes.end(),
                          [p](const auto& a) { return a.first == p; });
    return attributes;
  }

  const points::PointDataGrid& grid;
  const std::string& path;
  channel_table table;
  std::vector<source_channel> sources;
};

}  // namespace

grid_channels channels_of(const points::PointDataGrid& grid, const std::string& path,
                          const warning& warn) {
  return channel_builder(grid, path).build(warn);
}

}  // namespace vdb
}  // namespace zykconvert
