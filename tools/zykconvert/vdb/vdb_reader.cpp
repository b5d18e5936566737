// zykconvert: the first points grid of a VDB file as records (see vdb_points.hpp).
#include <openvdb/io/Stream.h>
#include <openvdb/points/AttributeArrayString.h>
#include <openvdb/points/AttributeGroup.h>
#include <openvdb/points/PointCount.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <memory>
#include <vector>

#include "allocation_limit.hpp"
#include "attribute_kind.hpp"
#include "captured_log.hpp"
#include "checked_points_grid.hpp"
#include "damaged_grid.hpp"
#include "leaf_channel.hpp"
#include "leaf_converter.hpp"
#include "leaf_spans.hpp"
#include "parallel_each.hpp"
#include "vdb_attributes.hpp"
#include "vdb_points.hpp"

namespace zykconvert {

namespace {

using namespace openvdb;
using vdb::leaf_node;
using vdb::source_channel;
using vdb::value_kind;
using zykio::data_types::enum_t;
using warning = std::function<void(const std::string&)>;

class vdb_reader : public record_source {
 public:
  // `in` is the file that `path` names in messages.
  vdb_reader(std::istream& in, const std::string& path, unsigned threads, const warning& warn)
      : path(path), limit(vdb::thread_limit(threads)) {
    openvdb::initialize();
    vdb::use_checked_points_grid();
    try {
      load_grid(in, warn);
      spans = vdb::leaf_spans(grid->tree());
      check_leaves();
    } catch (const conversion_error&) {
      throw;
    } catch (const vdb::damaged_grid& e) {
      throw conversion_error(path, e.what());
    } catch (const std::exception& e) {
      throw conversion_error(path, std::string("cannot read the VDB file (") + e.what() + ")");
    }
  }

  const channel_table& channels() const override { return table; }
  std::uint64_t total() const override { return count; }

  std::uint64_t read(char* buffer, std::uint64_t max_records) override {
    std::uint64_t n = 0;
    try {
      n = read_points(buffer, max_records);
    } catch (const conversion_error&) {
      throw;
    } catch (const std::exception& e) {
      throw conversion_error(path, std::string("cannot read the points (") + e.what() + ")");
    }
    delivered += n;
    if (n == 0 && delivered != count) {
      throw conversion_error(path, "the grid gave " + std::to_string(delivered) + " of " +
                                       std::to_string(count) + " points");
    }
    return n;
  }

 private:
  // Finds the grid, then the table: the writer's from the metadata, else one made from
  // the attributes.
  void load_grid(std::istream& in, const warning& warn) {
    find_points_grid(read_grids(in, warn), warn);
    count = points::pointCount(grid->tree());
    const auto first = grid->tree().cbeginLeaf();
    const points::AttributeSet::Descriptor* descriptor =
        first ? &first->attributeSet().descriptor() : nullptr;
    if (table_from_metadata(descriptor)) {
      if (descriptor != nullptr) warn_unconverted(*descriptor, warn);
    } else {
      table_from_attributes(descriptor, warn);
    }
  }

  // Reads every grid through a stream, so that a file cut short shows as a read that failed
  // (OpenVDB itself may take the missing bytes for data), in no more memory than a file of
  // its size can hold.
  GridPtrVecPtr read_grids(std::istream& in, const warning& warn) const {
    const std::uint64_t file_bytes = stream_size(in);
    GridPtrVecPtr grids;
    std::vector<std::string> logged;
    {
      vdb::captured_log log;  // OpenVDB's own warnings, said as ours below
      vdb::allocation_limit memory(vdb::memory_for_file(file_bytes));
      try {
        io::Stream stream(in, /*delayLoad=*/false);
        grids = stream.getGrids();
      } catch (const std::bad_alloc&) {
        if (!memory.reached()) throw;
        throw conversion_error(path, "damaged: reading it would take more than " +
                                         std::to_string(vdb::memory_for_file(file_bytes) >> 20) +
                                         " MiB, more than a file of " + std::to_string(file_bytes) +
                                         " bytes can hold");
      }
      logged = log.lines();
    }
    for (const std::string& line : logged) warn(path + ": " + line + " (OpenVDB)");
    if (in.fail()) throw conversion_error(path, "truncated (the file ends inside its grids)");
    return grids;
  }

  std::uint64_t stream_size(std::istream& in) const {
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    if (!in || end < 0) throw conversion_error(path, "cannot read the VDB file (no size)");
    return static_cast<std::uint64_t>(end);
  }

  // The first points grid; a warning when there are more.
  void find_points_grid(const GridPtrVecPtr& grids, const warning& warn) {
    int points_grids = 0;
    for (const GridBase::Ptr& candidate : *grids) {
      if (!candidate->isType<points::PointDataGrid>()) continue;
      if (points_grids++ == 0) grid = gridPtrCast<points::PointDataGrid>(candidate);
    }
    if (points_grids == 0) throw conversion_error(path, "no points grid in the file");
    if (points_grids > 1) {
      warn(path + ": " + std::to_string(points_grids) + " points grids; converting the first, \"" +
           grid->getName() + "\"");
    }
  }

  // The table the writer kept in the grid's metadata, when every attribute it names is there
  // with the type the writer gives it. False otherwise (nothing changed).
  bool table_from_metadata(const points::AttributeSet::Descriptor* descriptor) {
    const auto count_meta = grid->getMetadata<Int64Metadata>(vdb::count_key);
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
    const auto name = grid->getMetadata<StringMetadata>(vdb::channel_key(i, "name"));
    const auto type = grid->getMetadata<StringMetadata>(vdb::channel_key(i, "type"));
    const auto arity = grid->getMetadata<Int64Metadata>(vdb::channel_key(i, "arity"));
    const auto attribute = grid->getMetadata<StringMetadata>(vdb::channel_key(i, "attribute"));
    if (!name || !type || !arity || !attribute || arity->value() < 1 ||
        std::uint64_t(arity->value()) > vdb::most_values_a_point) {
      return false;
    }
    const auto* found =
        std::find(zykio::data_types::names.begin(), zykio::data_types::names.end(), type->value());
    if (found == zykio::data_types::names.end()) return false;
    const auto code = static_cast<enum_t>(found - zykio::data_types::names.begin());
    const auto storage = vdb::storage_for(code);
    if (!storage || candidate.find(name->value()) != nullptr) return false;
    const auto kind = metadata_channel_kind(*storage, code, *name, *arity, *attribute, descriptor);
    if (!kind) return false;
    candidate.add(name->value(), code, std::uint64_t(arity->value()));
    chosen.push_back({candidate.channels().back(), attribute->value(), *kind});
    return true;
  }

  // How a channel of the metadata's table is read: a byte colour from Cd of floats 0..1
  // (older files keep it as int16), any other from the attribute type its storage gives;
  // nothing when the grid's attribute is of another type.
  static std::optional<value_kind> metadata_channel_kind(
      vdb::storage storage, enum_t code, const StringMetadata& name, const Int64Metadata& arity,
      const StringMetadata& attribute, const points::AttributeSet::Descriptor* descriptor) {
    const auto values = std::uint64_t(arity.value());
    if (vdb::is_byte_color(name.value(), code, values) &&
        (descriptor == nullptr ||
         has_attribute(*descriptor, attribute.value(),
                       points::TypedAttributeArray<Vec3f>::attributeType()))) {
      return value_kind::byte_color;
    }
    const NamePair array_type = vdb::attribute_type(storage, vdb::is_vector(storage, values));
    if (descriptor != nullptr && !has_attribute(*descriptor, attribute.value(), array_type)) {
      return std::nullopt;
    }
    return vdb::kind_of(array_type);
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
    const auto first = grid->tree().cbeginLeaf();
    for (const source_channel& c : chosen) {
      const points::AttributeArray& array =
          first->constAttributeArray(descriptor.find(c.attribute));
      // In 64 bits: an arity past 2^32 must not match a stride by its low bits.
      const std::uint64_t stride = vdb::is_vector_kind(c.kind) ? 1 : c.target.arity;
      if (!array.hasConstantStride() || array.stride() != stride) return false;
      if (vdb::is_vector_kind(c.kind) && c.target.arity != 3) return false;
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
    const auto first = grid->tree().cbeginLeaf();
    const auto attributes = attributes_position_first(*descriptor);
    std::set<std::string> claimed;  // the channels of P, v, Cd, id and density
    for (const auto& entry : attributes) {
      if (vdb::channel_name(entry.second) != entry.second) {
        claimed.insert(vdb::channel_name(entry.second));
      }
    }
    for (const auto& [index, attribute] : attributes) {
      const points::AttributeArray& array = first->constAttributeArray(index);
      if (points::isGroup(array)) continue;  // its groups follow, by name
      const NamePair type = descriptor->type(index);
      const auto kind = vdb::kind_of(type);
      const std::string reason = left_out_reason(array, type, kind.has_value());
      if (!reason.empty() && attribute == "P") {  // the positions cannot be left out
        throw conversion_error(path,
                               "damaged points grid: attribute \"P\" cannot be read: " + reason);
      }
      if (!reason.empty()) {
        warn(path + ": attribute \"" + attribute + "\" left out: " + reason);
        continue;
      }
      std::string name = vdb::channel_name(attribute);
      if (name == attribute && claimed.count(name) != 0) {
        name = free_name(name);
        warn(path + ": attribute \"" + attribute + "\" read as channel \"" + name + "\": \"" +
             attribute + "\" is the channel of attribute \"" + vdb::attribute_name(attribute) +
             "\"");
      } else if (table.find(name) != nullptr) {
        name = free_name(name);
      }
      const std::uint64_t arity = vdb::is_vector_kind(*kind) ? 3 : array.stride();
      table.add(name, vdb::natural_type(*kind, type), arity);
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
    if (array.stride() > vdb::most_values_a_point) {
      return "its points have " + std::to_string(array.stride()) +
             " values each; zykconvert converts at most " +
             std::to_string(vdb::most_values_a_point);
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
  std::vector<std::pair<std::size_t, std::string>> attributes_position_first(
      const points::AttributeSet::Descriptor& descriptor) const {
    std::vector<std::pair<std::size_t, std::string>> attributes;
    for (const auto& [name, index] : descriptor.map()) {
      if (index >= descriptor.size()) {
        throw conversion_error(path, "damaged points grid: attribute \"" + name +
                                         "\" has no type (index " + std::to_string(index) + " of " +
                                         std::to_string(descriptor.size()) + ")");
      }
      attributes.push_back({index, name});
    }
    std::sort(attributes.begin(), attributes.end());
    const std::size_t p = descriptor.find("P");
    if (p == points::AttributeSet::INVALID_POS) {
      throw conversion_error(path, "points grid has no P");
    }
    const auto p_kind = vdb::kind_of(descriptor.type(p));
    if (!p_kind || (*p_kind != value_kind::vec3f && *p_kind != value_kind::vec3d)) {
      throw conversion_error(path, "attribute \"P\" is not a vector of floats");
    }
    std::stable_partition(attributes.begin(), attributes.end(),
                          [p](const auto& a) { return a.first == p; });
    return attributes;
  }

  // Every leaf against the first: each channel's attribute of the same type and stride in
  // every leaf, holding one value (or one uniform value) for each of the leaf's points, and
  // point offsets that never decrease. OpenVDB's handles trust all of these.
  void check_leaves() const {
    const auto first = grid->tree().cbeginLeaf();
    if (!first) return;
    std::vector<const points::AttributeArray*> expected;
    for (const source_channel& c : sources) expected.push_back(&array_of(*first, c));
    vdb::parallel_each(spans.all().size(),
                       [&](std::size_t i) { check_leaf(*spans.all()[i].leaf, expected); });
  }

  void check_leaf(const leaf_node& node,
                  const std::vector<const points::AttributeArray*>& expected) const {
    const std::string where = "damaged points grid: in the leaf at " + text(node.origin()) + ", ";
    Index points = 0;
    for (Index i = 0; i < leaf_node::SIZE; ++i) {
      if (node.getValue(i) < points) throw conversion_error(path, where + "point offsets decrease");
      points = node.getValue(i);
    }
    for (std::size_t k = 0; k < sources.size(); ++k) {
      const std::string attribute =
          (sources[k].kind == value_kind::group ? "group \"" : "attribute \"") +
          sources[k].attribute + "\"";
      const points::AttributeArray& array = array_of(node, sources[k]);
      if (array.type() != expected[k]->type()) {
        throw conversion_error(path, where + attribute + " is " + type_text(array.type()) +
                                         " where the first leaf has " +
                                         type_text(expected[k]->type()));
      }
      if (!array.hasConstantStride() || array.stride() != expected[k]->stride()) {
        throw conversion_error(path, where + attribute + " has " + std::to_string(array.stride()) +
                                         " values a point where the first leaf has " +
                                         std::to_string(expected[k]->stride()));
      }
      if (array.size() != points) {
        throw conversion_error(path, where + attribute + " holds " + std::to_string(array.size()) +
                                         " points where the leaf has " + std::to_string(points));
      }
    }
  }

  // The array that holds a channel's values in a leaf: its attribute's, or its group's.
  const points::AttributeArray& array_of(const leaf_node& node, const source_channel& c) const {
    const points::AttributeSet::Descriptor& descriptor = node.attributeSet().descriptor();
    std::size_t index = points::AttributeSet::INVALID_POS;
    if (c.kind == value_kind::group) {
      if (descriptor.hasGroup(c.attribute)) index = descriptor.groupIndex(c.attribute).first;
    } else {
      index = descriptor.find(c.attribute);
    }
    if (index == points::AttributeSet::INVALID_POS || index >= node.attributeSet().size()) {
      throw conversion_error(path, "damaged points grid: the leaf at " + text(node.origin()) +
                                       " lacks " +
                                       (c.kind == value_kind::group ? "group \"" : "attribute \"") +
                                       c.attribute + "\"");
    }
    return node.constAttributeArray(index);
  }

  static std::string text(const Coord& c) {
    return "(" + std::to_string(c.x()) + ", " + std::to_string(c.y()) + ", " +
           std::to_string(c.z()) + ")";
  }

  static std::string type_text(const NamePair& type) {
    return type.first + " (" + type.second + ")";
  }

  // The next records, up to max_records; 0 after the last leaf. The leaves that hold them
  // are converted in parallel, each into its own slice of the buffer.
  std::uint64_t read_points(char* buffer, std::uint64_t max_records) {
    const std::uint64_t begin = delivered;
    const std::uint64_t end = begin + std::min(max_records, spans.total() - begin);
    if (begin == end) return 0;
    const std::size_t first_leaf = spans.leaf_of(begin);
    const std::size_t last_leaf = spans.leaf_of(end - 1);
    const std::shared_ptr<const math::MapBase> map = grid->transform().baseMap();
    vdb::parallel_each(last_leaf - first_leaf + 1, [&](std::size_t i) {
      const vdb::leaf_spans::span& s = spans.all()[first_leaf + i];
      const std::uint64_t from = std::max(begin, s.first);
      const std::uint64_t to = std::min(end, s.first + s.count);
      if (from >= to) return;
      const vdb::leaf_converter converter(*s.leaf, sources, *map, path);
      converter.convert(static_cast<Index>(from - s.first), static_cast<Index>(to - s.first),
                        buffer + (from - begin) * table.record_size(), table.record_size());
    });
    return end - begin;
  }

  std::string path;
  std::unique_ptr<tbb::global_control> limit;
  points::PointDataGrid::Ptr grid;
  channel_table table;
  std::vector<source_channel> sources;
  std::uint64_t count = 0;
  std::uint64_t delivered = 0;

  vdb::leaf_spans spans;
};

}  // namespace

std::unique_ptr<record_source> open_vdb_reader(const std::string& path, unsigned threads,
                                               const warning& warn) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw conversion_error(path, "cannot open for reading");
  return std::make_unique<vdb_reader>(in, path, threads, warn);
}

std::unique_ptr<record_source> open_vdb_reader(std::istream& in, const std::string& name,
                                               unsigned threads, const warning& warn) {
  return std::make_unique<vdb_reader>(in, name, threads, warn);
}

}  // namespace zykconvert
