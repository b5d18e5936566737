// zykconvert: the first points grid of a VDB file as records (see vdb_points.hpp).
#include <Imath/half.h>
#include <openvdb/io/Stream.h>
#include <openvdb/points/PointCount.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "vdb_attributes.hpp"
#include "vdb_points.hpp"

namespace zykconvert {

namespace {

using namespace openvdb;
using zykio::data_types::enum_t;
using leaf_node = points::PointDataTree::LeafNodeType;

// Stores `value` as element type `type` at `at`; false when the type cannot hold it exactly.
template <class T>
bool store(enum_t type, char* at, T value) {
  // Takes the value already converted, turns it back and compares: 300 as int8 becomes 44, which
  // differs, so nothing is written. A double 0.1 is refused for float32 in the same way, while 0.5
  // passes.
  auto put = [at](auto narrow, T original) {
    if constexpr (std::is_floating_point_v<T>) {
      // NaN differs from itself, so it would fail the round trip; it is let through on its own, to
      // floating-point types only.
      if (std::isnan(original)) {
        if (!std::is_floating_point_v<decltype(narrow)>) return false;
      } else if (static_cast<T>(narrow) != original) {
        return false;
      }
    } else if (static_cast<T>(narrow) != original || (narrow < 0) != (original < 0)) {
      // The sign is compared as well, because a conversion between signed and unsigned types of
      // equal width turns back to the same number even when the sign was lost.
      return false;
    }
    std::memcpy(at, &narrow, sizeof narrow);
    return true;
  };
  switch (type) {
    case zykio::data_types::float16: {
      // Half has no built-in type to go through `put`, so the same round trip is done here by way
      // of float. An integer 2049 becomes 2048 and is refused.
      const Imath::half h(static_cast<float>(value));
      if (!std::isnan(static_cast<float>(value)) && static_cast<T>(static_cast<float>(h)) != value)
        return false;
      const std::uint16_t bits = h.bits();
      std::memcpy(at, &bits, sizeof bits);
      return true;
    }
    case zykio::data_types::float32:
      return put(static_cast<float>(value), value);
    case zykio::data_types::float64:
      return put(static_cast<double>(value), value);
    case zykio::data_types::int8:
      // Integer channels take integer sources only; a floating-point value is refused even when it
      // is whole.
      return std::is_integral_v<T> && put(static_cast<std::int8_t>(value), value);
    case zykio::data_types::uint8:
      return std::is_integral_v<T> && put(static_cast<std::uint8_t>(value), value);
    case zykio::data_types::int16:
      return std::is_integral_v<T> && put(static_cast<std::int16_t>(value), value);
    case zykio::data_types::uint16:
      return std::is_integral_v<T> && put(static_cast<std::uint16_t>(value), value);
    case zykio::data_types::int32:
      return std::is_integral_v<T> && put(static_cast<std::int32_t>(value), value);
    case zykio::data_types::uint32:
      return std::is_integral_v<T> && put(static_cast<std::uint32_t>(value), value);
    case zykio::data_types::int64:
      return std::is_integral_v<T> && put(static_cast<std::int64_t>(value), value);
    default:
      return false;
  }
}

// How one attribute's values are read: the value type of a handle, vector or scalar.
enum class value_kind { f32, f64, i8, i16, i32, i64, boolean, vec3f, vec3d, vec3i };

// A channel as it is read: its attribute and how its values are fetched.
struct source_channel {
  // A copy of the table's channel, taken after it was added, so that its offset in the record is
  // known.
  channel target;
  std::string attribute;
  value_kind kind;
};

// What kind of handle reads an attribute type; nothing for types with no ZYK equivalent.
std::optional<value_kind> kind_of(const NamePair& type) {
  const std::string& value = type.first;
  if (value == typeNameAsString<float>()) return value_kind::f32;
  if (value == typeNameAsString<double>()) return value_kind::f64;
  if (value == typeNameAsString<std::int8_t>()) return value_kind::i8;
  if (value == typeNameAsString<std::int16_t>()) return value_kind::i16;
  if (value == typeNameAsString<std::int32_t>()) return value_kind::i32;
  if (value == typeNameAsString<std::int64_t>()) return value_kind::i64;
  if (value == typeNameAsString<bool>()) return value_kind::boolean;
  if (value == typeNameAsString<Vec3f>()) return value_kind::vec3f;
  if (value == typeNameAsString<Vec3d>()) return value_kind::vec3d;
  if (value == typeNameAsString<Vec3i>()) return value_kind::vec3i;
  return std::nullopt;
}

bool is_vector_kind(value_kind k) {
  return k == value_kind::vec3f || k == value_kind::vec3d || k == value_kind::vec3i;
}

// The ZYK type of an attribute's values when the file does not say.
enum_t natural_type(value_kind k, const NamePair& type) {
  // The truncating codec stores floats as halves, so every value read back fits float16 and the
  // narrower type loses nothing. It matters for the float kinds alone.
  const bool half = type.second == points::TruncateCodec::name();
  switch (k) {
    case value_kind::f32:
    case value_kind::vec3f:
      return half ? zykio::data_types::float16 : zykio::data_types::float32;
    case value_kind::f64:
    case value_kind::vec3d:
      return zykio::data_types::float64;
    case value_kind::i8:
      return zykio::data_types::int8;
    case value_kind::i16:
      return zykio::data_types::int16;
    case value_kind::i32:
    case value_kind::vec3i:
      return zykio::data_types::int32;
    case value_kind::i64:
      return zykio::data_types::int64;
    case value_kind::boolean:
      return zykio::data_types::uint8;
  }
  return zykio::data_types::float32;
}

// Reads one channel of every point of one leaf into records.
class leaf_channel {
 public:
  leaf_channel(const leaf_node& leaf, const source_channel& c, std::size_t index,
               const std::string& file)
      : c(c), file(file) {
    const points::AttributeArray& array = leaf.constAttributeArray(index);
    switch (c.kind) {
      case value_kind::f32:
        f32 = std::make_unique<points::AttributeHandle<float>>(array);
        break;
      case value_kind::f64:
        f64 = std::make_unique<points::AttributeHandle<double>>(array);
        break;
      case value_kind::i8:
        i8 = std::make_unique<points::AttributeHandle<std::int8_t>>(array);
        break;
      case value_kind::i16:
        i16 = std::make_unique<points::AttributeHandle<std::int16_t>>(array);
        break;
      case value_kind::i32:
        i32 = std::make_unique<points::AttributeHandle<std::int32_t>>(array);
        break;
      case value_kind::i64:
        i64 = std::make_unique<points::AttributeHandle<std::int64_t>>(array);
        break;
      case value_kind::boolean:
        boolean = std::make_unique<points::AttributeHandle<bool>>(array);
        break;
      case value_kind::vec3f:
        vec3f = std::make_unique<points::AttributeHandle<Vec3f>>(array);
        break;
      case value_kind::vec3d:
        vec3d = std::make_unique<points::AttributeHandle<Vec3d>>(array);
        break;
      case value_kind::vec3i:
        vec3i = std::make_unique<points::AttributeHandle<Vec3i>>(array);
        break;
    }
  }

  // Writes the elements of point `n` one after another from the channel's offset: with three
  // 4-byte elements at offset 12, they go to bytes 12, 16 and 20. For scalar kinds `m` selects a
  // value within the attribute's stride, for vector kinds a component of the single vector. A
  // value the channel type cannot hold exactly ends the conversion with an error, never a rounded
  // record.
  void read(Index n, char* record) const {
    char* at = record + c.target.offset;
    const std::size_t step = c.target.element_size();
    for (Index m = 0; m < c.target.arity; ++m, at += step) {
      bool ok = false;
      switch (c.kind) {
        case value_kind::f32:
          ok = store(c.target.type, at, f32->get(n, m));
          break;
        case value_kind::f64:
          ok = store(c.target.type, at, f64->get(n, m));
          break;
        case value_kind::i8:
          // Integer kinds and bool are widened to 64 bits, so that store() needs just one integer
          // instantiation; nothing is lost on the way.
          ok = store<std::int64_t>(c.target.type, at, i8->get(n, m));
          break;
        case value_kind::i16:
          ok = store<std::int64_t>(c.target.type, at, i16->get(n, m));
          break;
        case value_kind::i32:
          ok = store<std::int64_t>(c.target.type, at, i32->get(n, m));
          break;
        case value_kind::i64:
          ok = store<std::int64_t>(c.target.type, at, i64->get(n, m));
          break;
        case value_kind::boolean:
          ok = store<std::int64_t>(c.target.type, at, boolean->get(n, m) ? 1 : 0);
          break;
        case value_kind::vec3f:
          ok = store(c.target.type, at, vec3f->get(n)[int(m)]);
          break;
        case value_kind::vec3d:
          ok = store(c.target.type, at, vec3d->get(n)[int(m)]);
          break;
        case value_kind::vec3i:
          ok = store<std::int64_t>(c.target.type, at, vec3i->get(n)[int(m)]);
          break;
      }
      if (!ok) {
        throw conversion_error(file, "attribute \"" + c.attribute + "\" holds a value that " +
                                         quoted_channel(c.target.name) + " of type " +
                                         c.target.type_text() + " cannot hold");
      }
    }
  }

 private:
  source_channel c;
  std::string file;
  std::unique_ptr<points::AttributeHandle<float>> f32;
  std::unique_ptr<points::AttributeHandle<double>> f64;
  std::unique_ptr<points::AttributeHandle<std::int8_t>> i8;
  std::unique_ptr<points::AttributeHandle<std::int16_t>> i16;
  std::unique_ptr<points::AttributeHandle<std::int32_t>> i32;
  std::unique_ptr<points::AttributeHandle<std::int64_t>> i64;
  std::unique_ptr<points::AttributeHandle<bool>> boolean;
  std::unique_ptr<points::AttributeHandle<Vec3f>> vec3f;
  std::unique_ptr<points::AttributeHandle<Vec3d>> vec3d;
  std::unique_ptr<points::AttributeHandle<Vec3i>> vec3i;
};

// Loads the whole grid when constructed, then hands out its points leaf by leaf. The place reached
// is kept in `leaf`, `leaf_started` and `point`, so a read() may stop in the middle of a leaf and
// the next one goes on from there. Position is put together from voxel, offset and transform by
// read_point; the other channels are read by one leaf_channel each, rebuilt for every leaf.
class vdb_reader : public record_source {
 public:
  vdb_reader(const std::string& path, unsigned threads,
             const std::function<void(const std::string&)>& warn)
      : path(path) {
    if (threads > 0) {
      // TBB keeps the limit only while this object lives, hence a member and not a local. With 0
      // threads, TBB's own default stands.
      limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                    threads);
    }
    // Registers OpenVDB's grid and attribute types; it must come before load_grid, as a file
    // cannot be read without them.
    openvdb::initialize();
    try {
      load_grid(warn);
    } catch (const conversion_error&) {
      throw;
    } catch (const std::exception& e) {
      throw conversion_error(path, std::string("cannot read the VDB file (") + e.what() + ")");
    }
    // Has to follow load_grid, which sets the grid.
    leaf = grid->tree().cbeginLeaf();
  }

  const channel_table& channels() const override { return table; }
  std::uint64_t total() const override { return count; }

  // Fills up to `max_records` records and returns how many; 0 means the end, so ask for at least
  // one. For a leaf of 150 points and a limit of 100, the first call gives 100 points, and the
  // second gives the other 50 before it goes on to the next leaf.
  std::uint64_t read(char* buffer, std::uint64_t max_records) override {
    std::uint64_t n = 0;
    try {
      while (n < max_records && leaf) {
        if (!leaf_started) start_leaf();
        // The leaf is used up, or had no points at all; the next turn of the loop starts the
        // following one.
        if (!*point) {
          ++leaf;
          leaf_started = false;
          continue;
        }
        read_point(buffer + n * table.record_size());
        ++*point;
        ++n;
      }
    } catch (const conversion_error&) {
      throw;
    } catch (const std::exception& e) {
      throw conversion_error(path, std::string("cannot read the points (") + e.what() + ")");
    }
    delivered += n;
    // Checked only at the end, when no leaf is left: the points iterated must add up to the count
    // announced by total(), which was taken from the tree separately.
    if (n == 0 && delivered != count) {
      throw conversion_error(path, "the grid gave " + std::to_string(delivered) + " of " +
                                       std::to_string(count) + " points");
    }
    return n;
  }

 private:
  // Reads every grid through a stream, so that a file cut short shows as a read that failed
  // (OpenVDB itself may take the missing bytes for data).
  void load_grid(const std::function<void(const std::string&)>& warn) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw conversion_error(path, "cannot open for reading");
    // Without delayed loading all the data is read here, so the stream's state afterwards speaks
    // for the whole file, and the grid does not need `in` once this method returns.
    io::Stream stream(in, /*delayLoad=*/false);
    const GridPtrVecPtr grids = stream.getGrids();
    if (in.fail()) throw conversion_error(path, "truncated (the file ends inside its grids)");
    int points_grids = 0;
    for (const GridBase::Ptr& candidate : *grids) {
      if (!candidate->isType<points::PointDataGrid>()) continue;
      // The first points grid is kept; the later ones are only counted, for the warning.
      if (points_grids++ == 0) grid = gridPtrCast<points::PointDataGrid>(candidate);
    }
    if (points_grids == 0) throw conversion_error(path, "no points grid in the file");
    if (points_grids > 1) {
      warn(path + ": " + std::to_string(points_grids) + " points grids; converting the first, \"" +
           grid->getName() + "\"");
    }
    count = points::pointCount(grid->tree());

    // The first leaf's descriptor stands for the whole grid when the table is made. It is null
    // when the grid has no leaves, and both ways of making the table accept that.
    const auto first = grid->tree().cbeginLeaf();
    const points::AttributeSet::Descriptor* descriptor =
        first ? &first->attributeSet().descriptor() : nullptr;
    // The fallback relies on `table` and `sources` still being empty, which holds because a failed
    // try leaves them untouched.
    if (table_from_metadata(descriptor)) {
      if (descriptor != nullptr) warn_unconverted(*descriptor, warn);
    } else {
      table_from_attributes(descriptor, warn);
    }
  }

  // The table the writer kept in the grid's metadata, when every attribute it names is there
  // with the type the writer gives it. False otherwise (nothing changed).
  bool table_from_metadata(const points::AttributeSet::Descriptor* descriptor) {
    const auto count_meta = grid->getMetadata<Int64Metadata>(vdb::count_key);
    if (!count_meta || count_meta->value() < 1) return false;
    // Built in locals and copied to the members only after the last check, so that any return
    // before that changes nothing.
    channel_table candidate;
    std::vector<source_channel> chosen;
    for (std::int64_t i = 0; i < count_meta->value(); ++i) {
      const auto name = grid->getMetadata<StringMetadata>(vdb::channel_key(i, "name"));
      const auto type = grid->getMetadata<StringMetadata>(vdb::channel_key(i, "type"));
      const auto arity = grid->getMetadata<Int64Metadata>(vdb::channel_key(i, "arity"));
      const auto attribute = grid->getMetadata<StringMetadata>(vdb::channel_key(i, "attribute"));
      // One missing or impossible entry rejects the whole table, not just its channel.
      if (!name || !type || !arity || !attribute || arity->value() < 1) return false;
      const auto* found = std::find(zykio::data_types::names.begin(),
                                    zykio::data_types::names.end(), type->value());
      if (found == zykio::data_types::names.end()) return false;
      // The place of a name in the list is its type code.
      const auto code = static_cast<enum_t>(found - zykio::data_types::names.begin());
      const auto storage = vdb::storage_for(code);
      // Rejects a type with no storage in VDB, and a channel name that occurs twice.
      if (!storage || candidate.find(name->value()) != nullptr) return false;
      const bool vector = vdb::is_vector(*storage, std::uint64_t(arity->value()));
      // In a grid without leaves there is nothing to compare with, so the metadata alone decides
      // and the channels survive an empty file.
      if (descriptor != nullptr) {
        const std::size_t index = descriptor->find(attribute->value());
        if (index == points::AttributeSet::INVALID_POS) return false;
        // Value type and codec must both match, except that P may have any codec as long as it
        // holds float vectors: read_point rebuilds positions through a handle, whatever their
        // stored form.
        if (descriptor->type(index) != vdb::attribute_type(*storage, vector) &&
            !(attribute->value() == "P" && descriptor->type(index).first == "vec3s")) {
          return false;
        }
      }
      const NamePair array_type = vdb::attribute_type(*storage, vector);
      candidate.add(name->value(), code, std::uint64_t(arity->value()));
      // The kind is used without a check, so each type that vdb::attribute_type can give needs its
      // case in kind_of.
      chosen.push_back({candidate.channels().back(), attribute->value(), *kind_of(array_type)});
    }
    // start_leaf and read_point treat the attribute P as the position, so a table that takes
    // Position from elsewhere cannot be read.
    if (candidate.find("Position") == nullptr || chosen_attribute(chosen, "Position") != "P") {
      return false;
    }
    // Comes last because strides_match looks up every attribute without checking that it exists;
    // the loop above has made sure of that.
    if (descriptor != nullptr && !strides_match(chosen, *descriptor)) return false;
    table = candidate;
    sources = chosen;
    return true;
  }

  // Names the attributes that exist in the grid but not in the metadata's table, such as one added
  // by another program after the file was written, so that they do not vanish silently.
  void warn_unconverted(const points::AttributeSet::Descriptor& descriptor,
                        const std::function<void(const std::string&)>& warn) const {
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

  // Compares the number of values per point with the arity in the table. A vector attribute has
  // stride 1 and must serve a channel of arity 3, while a scalar channel of arity 4 needs stride
  // 4. Requires at least one leaf; the first is the one examined.
  bool strides_match(const std::vector<source_channel>& chosen,
                     const points::AttributeSet::Descriptor& descriptor) const {
    const auto first = grid->tree().cbeginLeaf();
    for (const source_channel& c : chosen) {
      const points::AttributeArray& array =
          first->constAttributeArray(descriptor.find(c.attribute));
      const Index stride = is_vector_kind(c.kind) ? 1 : static_cast<Index>(c.target.arity);
      if (!array.hasConstantStride() || array.stride() != stride) return false;
      if (is_vector_kind(c.kind) && c.target.arity != 3) return false;
    }
    return true;
  }

  // The table read from the attributes themselves: P first, then the others in order.
  void table_from_attributes(const points::AttributeSet::Descriptor* descriptor,
                             const std::function<void(const std::string&)>& warn) {
    // A grid without leaves still gets a usable table, with Position alone. `sources` stays empty,
    // which does no harm as no leaf will be started.
    if (descriptor == nullptr) {
      table.add("Position", zykio::data_types::float32, 3);
      return;
    }
    std::vector<std::pair<std::size_t, std::string>> attributes;
    for (const auto& [name, index] : descriptor->map()) attributes.push_back({index, name});
    // The descriptor's map is ordered by name; sorting on the index restores the order of the
    // attributes in the grid.
    std::sort(attributes.begin(), attributes.end());
    const std::size_t p = descriptor->find("P");
    if (p == points::AttributeSet::INVALID_POS)
      throw conversion_error(path, "points grid has no P");
    const auto p_kind = kind_of(descriptor->type(p));
    if (!p_kind || (*p_kind != value_kind::vec3f && *p_kind != value_kind::vec3d)) {
      throw conversion_error(path, "attribute \"P\" is not a vector of floats");
    }
    // Stable, so the others keep their order: id, P, v becomes P, id, v. With P first, its channel
    // name is taken before another attribute can claim it.
    std::stable_partition(attributes.begin(), attributes.end(),
                          [p](const auto& a) { return a.first == p; });
    const auto first = grid->tree().cbeginLeaf();
    for (const auto& [index, attribute] : attributes) {
      const NamePair type = descriptor->type(index);
      const auto kind = kind_of(type);
      const points::AttributeArray& array = first->constAttributeArray(index);
      const std::string name = vdb::channel_name(attribute);
      // Three reasons to leave an attribute out: no kind reads it, its number of values varies
      // from point to point, or its channel name is already in the table.
      if (!kind || !array.hasConstantStride() || table.find(name) != nullptr) {
        warn(path + ": attribute \"" + attribute + "\" (" + type.first +
             ") left out: no ZYK "
             "channel type holds it");
        continue;
      }
      const std::uint64_t arity = is_vector_kind(*kind) ? 3 : array.stride();
      table.add(name, natural_type(*kind, type), arity);
      // Must follow the add, since back() is the channel just added, with its offset.
      sources.push_back({table.channels().back(), attribute, *kind});
    }
  }

  // Makes the handles for the current leaf, since each leaf has its own attribute arrays. The
  // indices are looked up again in the leaf's own descriptor, because the table was made from the
  // first leaf only.
  void start_leaf() {
    leaf_channels.clear();
    const points::AttributeSet::Descriptor& descriptor = leaf->attributeSet().descriptor();
    for (const source_channel& c : sources) {
      const std::size_t index = descriptor.find(c.attribute);
      if (index == points::AttributeSet::INVALID_POS) {
        throw conversion_error(path, "a leaf of the grid lacks attribute \"" + c.attribute + "\"");
      }
      if (c.attribute == "P") {
        const points::AttributeArray& array = leaf->constAttributeArray(index);
        // Both are cleared so that just one is set afterwards; read_point tells the precision of P
        // by which one it is.
        position.reset();
        position_d.reset();
        if (array.hasValueType<Vec3d>()) {
          position_d = std::make_unique<points::AttributeHandle<Vec3d>>(array);
        } else {
          position = std::make_unique<points::AttributeHandle<Vec3f>>(array);
        }
        position_channel = c.target;
      } else {
        leaf_channels.emplace_back(*leaf, c, index, path);
      }
    }
    // Goes over the points of all voxels, active or not, as the count from the tree does. The
    // iterator is built anew in the optional for each leaf.
    point.emplace(leaf->beginIndexAll());
    // Set last, once handles and iterator are all in place for read().
    leaf_started = true;
  }

  // World positions come from the grid's transform; the writer's grids give back the
  // stored floats exactly. Other grids' positions round to the channel's type.
  void read_point(char* record) {
    const Coord voxel = point->getCoord();
    Vec3d offset;
    if (position) {
      offset = position->get(**point);
    } else {
      offset = position_d->get(**point);
    }
    Vec3d index;
    // The same function that first_inexact in voxel_size.cpp uses for its check, so a size
    // accepted there gives the same index here. Changing one side alone would break the exact
    // round trip.
    for (int a = 0; a < 3; ++a) index[a] = vdb::index_coordinate(voxel[a], float(offset[a]));
    // Double offsets would lose digits in the float version above, so here the index is computed
    // again in double.
    if (position_d) index = voxel.asVec3d() + offset;
    const Vec3d world = grid->transform().indexToWorld(index);
    char* at = record + position_channel.offset;
    for (int a = 0; a < 3; ++a, at += position_channel.element_size()) {
      if (position_channel.type == zykio::data_types::float64) {
        const double d = world[a];
        std::memcpy(at, &d, sizeof d);
      } else if (position_channel.type == zykio::data_types::float16) {
        const std::uint16_t bits = Imath::half(static_cast<float>(world[a])).bits();
        std::memcpy(at, &bits, sizeof bits);
      } else {
        const auto f = static_cast<float>(world[a]);
        std::memcpy(at, &f, sizeof f);
      }
    }
    // Each of these writes at its own offset in the record, so their order does not matter.
    for (const leaf_channel& c : leaf_channels) c.read(**point, record);
  }

  std::string path;
  std::unique_ptr<tbb::global_control> limit;
  // Owns the leaves that `leaf`, `point` and the handles below refer to. Members are destroyed in
  // reverse order, so it has to stay declared before them.
  points::PointDataGrid::Ptr grid;
  channel_table table;
  std::vector<source_channel> sources;
  std::uint64_t count = 0;
  // Points handed out over all calls, compared with `count` at the end.
  std::uint64_t delivered = 0;

  points::PointDataTree::LeafCIter leaf;
  // False while `leaf` has been reached but its handles and `point` are not yet made; until then
  // `point` may still belong to the leaf before.
  bool leaf_started = false;
  std::optional<decltype(std::declval<const leaf_node&>().beginIndexAll())> point;
  std::unique_ptr<points::AttributeHandle<Vec3f>> position;
  std::unique_ptr<points::AttributeHandle<Vec3d>> position_d;
  channel position_channel;
  std::vector<leaf_channel> leaf_channels;
};

}  // namespace

// The file is read in full before this returns, so a bad file throws conversion_error here and not
// at the first read. `warn` is called only during this call and is not kept.
std::unique_ptr<record_source> open_vdb_reader(
    const std::string& path, unsigned threads,
    const std::function<void(const std::string&)>& warn) {
  return std::make_unique<vdb_reader>(path, threads, warn);
}

}  // namespace zykconvert
