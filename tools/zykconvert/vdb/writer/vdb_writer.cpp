// zykconvert: records to a VDB points grid (see vdb_points.hpp).
#include <openvdb/io/Stream.h>
#include <openvdb/points/PointAttribute.h>
#include <openvdb/points/PointConversion.h>
#include <openvdb/tools/PointIndexGrid.h>
#include <openvdb/tree/LeafManager.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <vector>

#include "points_grid_build.hpp"
#include "record_values.hpp"
#include "shortest_text.hpp"
#include "tools/common/stream_error.hpp"
#include "tools/zykconvert/vdb/thread_arena.hpp"
#include "tools/zykconvert/vdb/vdb_attributes.hpp"
#include "tools/zykconvert/vdb/vdb_points.hpp"
#include "voxel_size.hpp"

namespace zykconvert {

namespace {

using namespace openvdb;
using vdb::channel_values;
using vdb::position_values;
using vdb::shortest_text;
using zykio::data_types::enum_t;

// Channels of at most vdb::most_values_a_point values a record; build_grid checks the leaves
// themselves.
using vdb::most_values_a_point;

// Takes records in through write, holds them as raw bytes, and turns them into a points grid and a
// file only in finish. The constructor checks the whole table first, so an unsuitable channel
// throws before any record arrives. finish then picks a voxel size, build_grid makes the tree with
// its positions, copies the records into leaf order and fills one attribute after another from
// that copy, and write_file streams the result. The order matters: the attribute passes depend on
// the leaf order fixed from the finished tree, and the incoming bytes are freed halfway through
// the build.
class vdb_writer : public record_sink {
 public:
  vdb_writer(const std::string& path, const std::string& name, const channel_table& table,
             std::uint64_t count, const vdb_write_options& options)
      : path(path), name(name), table(table), expected(count), options(options) {
    // Kept as a copy, since finish and narrow_positions need the channel's type and offset long
    // after the constructor. A missing Position is reported before a fault in another channel.
    position = check_position();
    std::set<std::string> attributes;
    for (const channel& c : table.channels()) check_channel(c, attributes);
    records.reserve(count * table.record_size());
  }

  // May be called many times; `data` must hold `count` whole records of the table's size. A total
  // above the announced count still goes in here, and finish refuses it.
  void write(const char* data, std::uint64_t count) override {
    records.insert(records.end(), data, data + count * table.record_size());
  }

  // Positions and values are kept until all are there: the voxel size depends on every
  // position, and the tree on the voxel size.
  void finish() override {
    const std::uint64_t size = table.record_size();
    // The size test comes first to keep the division from dividing by zero. With 64-byte records
    // and 100 expected, 6400 bytes pass and 6336 (99 records) throw.
    if (size == 0 || records.size() / size != expected) {
      throw conversion_error(name, "expected " + std::to_string(expected) + " points");
    }
    // Only checks and reports: the bytes stay float64, and the cast happens in position_values
    // each time a position is read. It has to run before those reads, because casting a double
    // beyond float's range is undefined.
    if (position.type == zykio::data_types::float64) narrow_positions();
    // Registers OpenVDB's grid, metadata and attribute types, which the build and the stream look
    // up; repeated calls do no harm.
    openvdb::initialize();
    vdb::thread_arena(options.threads).run([&] {
      const points::PointDataGrid::Ptr grid = build_grid(vdb::choose_voxel_size(
          vdb::position_values(records, table.record_size(), position), options.voxel_size, name));
      // Reached only once the whole grid is built, so a conversion error in the build leaves a
      // file already at `path` as it was.
      write_file(grid);
    });
  }

 private:
  // Position must be float32[3] or float16[3], which VDB keeps exactly, or float64[3] when
  // the user asks for it narrowed.
  channel check_position() const {
    const channel* p = table.find("Position");
    if (p == nullptr) throw conversion_error(name, "no Position channel");
    const bool narrowed = options.narrow_positions && p->type == zykio::data_types::float64;
    if (p->arity != 3 || (p->type != zykio::data_types::float32 &&
                          p->type != zykio::data_types::float16 && !narrowed)) {
      // The hint about the option is added just for float64[3], the one refused form that the
      // option would make acceptable.
      const bool wide = p->arity == 3 && p->type == zykio::data_types::float64;
      throw conversion_error(name, "channel \"Position\" is " + p->type_text() +
                                       "; VDB keeps float32 positions exactly, so it must be "
                                       "float32[3] or float16[3]" +
                                       (wide ? " (--positions float32 narrows float64 ones)" : ""));
    }
    return *p;
  }

  // float64 positions as float32: each must fit; the largest change is said.
  void narrow_positions() const {
    const std::uint64_t size = table.record_size();
    double largest = 0;
    std::uint64_t where = 0;
    for (std::uint64_t n = 0; n * size < records.size(); ++n) {
      for (int a = 0; a < 3; ++a) {
        double d = 0;
        // Copied out because a record's bytes need not be aligned for a double; 8 is a double's
        // size, so axis a lies 8 * a bytes past the channel's offset.
        std::memcpy(&d, records.data() + n * size + position.offset + 8 * a, sizeof d);
        // Infinities and NaN pass this test: they survive the cast as such, and choose_voxel_size
        // then refuses them by record number.
        if (std::isfinite(d) && std::abs(d) > double(std::numeric_limits<float>::max())) {
          throw conversion_error(name, "channel \"Position\": record " + std::to_string(n) +
                                           " has " + shortest_text(d) +
                                           ", which does not fit float32");
        }
        // 0.5 gives 0, while 0.1 becomes 0.10000000149 and gives about 1.49e-09. Non-finite values
        // count as 0, since infinity minus infinity would be NaN.
        const double change = std::isfinite(d) ? std::abs(double(float(d)) - d) : 0;
        // Strictly greater, so that among equal changes the first record is the one named.
        if (change > largest) {
          largest = change;
          where = n;
        }
      }
    }
    // Tested after the loop, not before it: the range check must run even when nobody listens to
    // the note.
    if (!options.note) return;
    options.note(name +
                 ": channel \"Position\" narrowed from float64 to float32 (--positions "
                 "float32): " +
                 (largest == 0 ? std::string("every value kept exactly")
                               : "the largest change is " + shortest_text(largest) +
                                     ", in record " + std::to_string(where)));
  }

  // A channel VDB can hold, whose attribute name is not taken (`attributes` so far).
  void check_channel(const channel& c, std::set<std::string>& attributes) const {
    // add_attribute dereferences storage_for's result without a test and relies on this refusal.
    if (!vdb::storage_for(c.type)) {
      throw conversion_error(name, quoted_channel(c.name) + " of type " + c.type_text() +
                                       ": VDB has no attribute type that holds every " +
                                       zykio::data_types::names[c.type] + " value");
    }
    if (c.arity == 0) {
      throw conversion_error(name, quoted_channel(c.name) + " has no elements (arity 0)");
    }
    if (c.arity > most_values_a_point) {
      throw conversion_error(name, quoted_channel(c.name) + " has " + std::to_string(c.arity) +
                                       " values a record; a VDB attribute takes at most " +
                                       std::to_string(most_values_a_point));
    }
    // insert reports false for a name already in the set. Position goes through here too, so its
    // attribute name is taken as well. append_attribute needs names new to the tree.
    if (!attributes.insert(vdb::attribute_name(c.name)).second) {
      throw conversion_error(name, quoted_channel(c.name) +
                                       " and another channel would both be the VDB attribute \"" +
                                       vdb::attribute_name(c.name) + "\"");
    }
  }

  // The tree of the points at this voxel size, every attribute and the table's metadata.
  points::PointDataGrid::Ptr build_grid(double voxel_size) {
    const math::Transform::Ptr transform = math::Transform::createLinearTransform(voxel_size);
    const position_values positions(records, table.record_size(), position);
    const auto index_grid =
        tools::createPointIndexGrid<tools::PointIndexGrid>(positions, *transform);
    const auto grid = vdb::point_data_grid(*index_grid, positions, *transform);
    grid->setName("points");
    // Must come before the attributes are appended, as their arrays are sized with the 32-bit
    // Index.
    check_leaf_sizes(index_grid->tree());
    const grid_order order = in_grid_order(grid->tree(), index_grid->tree());
    // Swapping with an empty vector gives the memory back, which clear() would not. From here on
    // `positions` points at freed bytes and must not be read; the attributes read order.records
    // instead.
    std::vector<char>().swap(records);  // before the attributes' arrays: a lower peak
    for (const channel& c : table.channels()) {
      if (c.name != "Position") add_attribute(grid->tree(), order, c);
    }
    add_table_metadata(*grid);
    return grid;
  }

  // The records in the grid's order: leaf by leaf as the tree holds them, each leaf's points
  // as its index leaf lists them; `starts` the first of each leaf's. Each attribute's pass
  // then reads them in sequence, not at random over all of them: frames built side by side
  // share the caches.
  struct grid_order {
    std::vector<char> records;
    std::vector<std::uint64_t> starts;
  };

  // Two passes: the first adds up the leaf sizes, the second copies in parallel. Since each leaf's
  // range is known beforehand, threads write to separate parts of one buffer without a lock.
  grid_order in_grid_order(const points::PointDataTree& tree,
                           const tools::PointIndexTree& index_tree) const {
    const std::uint64_t size = table.record_size();
    grid_order order;
    tree::LeafManager<const points::PointDataTree> leaves(tree);
    // One entry more than there are leaves, so that starts[i + 1] - starts[i] is leaf i's count
    // for the last leaf too. Leaves of 3, 0 and 5 points give 0, 3, 3, 8.
    order.starts.assign(leaves.leafCount() + 1, 0);
    for (std::size_t i = 0; i < leaves.leafCount(); ++i) {
      const auto* index_leaf = index_tree.probeConstLeaf(leaves.leaf(i).origin());
      order.starts[i + 1] = order.starts[i] + (index_leaf ? index_leaf->indices().size() : 0);
    }
    order.records.resize(order.starts.back() * size);
    leaves.foreach ([&](const points::PointDataTree::LeafNodeType& leaf, std::size_t i) {
      const auto* index_leaf = index_tree.probeConstLeaf(leaf.origin());
      if (index_leaf == nullptr) return;
      char* to = order.records.data() + order.starts[i] * size;
      // The same sequence in which point_data_grid numbers the leaf's positions, voxel by voxel.
      // Another order here would give points the attribute values of their neighbours.
      for (const auto point : index_leaf->indices()) {
        std::memcpy(to, records.data() + std::uint64_t(point) * size, size);
        to += size;
      }
    });
    return order;
  }

  // Every attribute array of a leaf holds its points times the arity in OpenVDB's Index.
  void check_leaf_sizes(const tools::PointIndexTree& index_tree) const {
    std::uint64_t most_points = 0;
    for (auto leaf = index_tree.cbeginLeaf(); leaf; ++leaf) {
      most_points = std::max<std::uint64_t>(most_points, leaf->indices().size());
    }
    for (const channel& c : table.channels()) {
      // Computed in 64 bits, where the product cannot wrap as it would in Index. With arity 4,
      // 1073741823 points make 4294967292 values and pass; one point more makes 4294967296 and
      // throws.
      if (most_points * c.arity > std::numeric_limits<Index>::max()) {
        throw conversion_error(name, quoted_channel(c.name) + ": " + std::to_string(most_points) +
                                         " points in one leaf of the grid, each of " +
                                         std::to_string(c.arity) +
                                         " values, are more than a VDB attribute holds "
                                         "there (4294967295); a smaller --voxel-size spreads them");
      }
    }
  }

  // Through a stream of our own: OpenVDB's File reports no failed write (a full disk, a
  // file size limit), so the stream is checked after its last byte and its close.
  void write_file(const points::PointDataGrid::Ptr& grid) const {
    // Library calls do not reset errno on success, so a value left by earlier work could otherwise
    // be given as the reason for this failure.
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
      throw conversion_error(name,
                             "cannot write the VDB file (" + zyktools::stream_error_reason() + ")");
    try {
      io::Stream(out).write(GridCPtrVec{grid});
    } catch (const std::exception& e) {
      throw conversion_error(name, std::string("cannot write the VDB file (") + e.what() + ")");
    }
    // Pushes out what the stream still buffers, so that a failure in the last bytes shows in
    // `written`; close can fail on its own and is tested separately.
    out.flush();
    const bool written = bool(out);
    out.close();
    if (!written || out.fail()) {
      throw conversion_error(name,
                             "cannot write the VDB file (" + zyktools::stream_error_reason() + ")");
    }
  }

  // V is the type handed to OpenVDB, Codec how the array stores it, `stride` the number of V a
  // point has.
  template <class V, class Codec = points::NullCodec>
  void populate(points::PointDataTree& tree, const grid_order& order, const channel& c,
                Index stride) const {
    const std::string attribute = vdb::attribute_name(c.name);
    vdb::append_attribute<V, Codec>(tree, attribute, stride);
    const channel_values<V> values(order.records, table.record_size(), c);
    // The leaves share one descriptor after the append, so the first leaf's index holds for all.
    // An empty tree has no leaf to ask and nothing to fill.
    const std::size_t index = tree.cbeginLeaf() ? tree.cbeginLeaf()->attributeSet().find(attribute)
                                                : points::AttributeSet::INVALID_POS;
    if (index == points::AttributeSet::INVALID_POS) return;
    // As OpenVDB's populateAttribute, but never compacted: compacting would merge 0.0 and
    // -0.0 into one uniform value.
    tree::LeafManager<points::PointDataTree> leaves(tree);
    // The same tree, so the same leaves in the same order as in_grid_order's.
    leaves.foreach ([&](points::PointDataTree::LeafNodeType& leaf, std::size_t i) {
      points::AttributeWriteHandle<V> handle(leaf.attributeArray(index));
      const std::uint64_t first = order.starts[i];
      const auto count = static_cast<Index>(order.starts[i + 1] - first);
      for (Index n = 0; n < count; ++n) {
        V value;
        // A vector channel has stride 1 and get reads its three elements at once. A scalar channel
        // of arity 5 has stride 5, and m picks the element.
        for (Index m = 0; m < stride; ++m) {
          values.get(value, first + n, m);
          handle.set(n, m, value);
        }
      }
    });
  }

  void add_attribute(points::PointDataTree& tree, const grid_order& order, const channel& c) const {
    // Decided before the storage type, which would keep the integers: a uint8 colour element of 51
    // is stored as 51 / 255 = 0.2.
    if (vdb::integer_colour_full(c.name, c.type, c.arity) != 0)
      return populate<Vec3f>(tree, order, c, 1);
    const vdb::storage s = *vdb::storage_for(c.type);
    const bool vector = vdb::is_vector(s, c.arity);
    const auto stride = static_cast<Index>(vector ? 1 : c.arity);
    // No default case: a new storage value needs its own line here, or its channels get no
    // attribute.
    switch (s) {
      case vdb::storage::f16:
        return vector ? populate<Vec3f, points::TruncateCodec>(tree, order, c, stride)
                      : populate<float, points::TruncateCodec>(tree, order, c, stride);
      case vdb::storage::f32:
        return vector ? populate<Vec3f>(tree, order, c, stride)
                      : populate<float>(tree, order, c, stride);
      case vdb::storage::f64:
        return vector ? populate<Vec3d>(tree, order, c, stride)
                      : populate<double>(tree, order, c, stride);
      // The 8, 16 and 64-bit integers have only a scalar form here, so is_vector must be false for
      // them. Were it true, the stride would be 1 and just the first element of each record would
      // be kept.
      case vdb::storage::i8:
        return populate<std::int8_t>(tree, order, c, stride);
      case vdb::storage::i16:
        return populate<std::int16_t>(tree, order, c, stride);
      case vdb::storage::i32:
        return vector ? populate<Vec3i>(tree, order, c, stride)
                      : populate<std::int32_t>(tree, order, c, stride);
      case vdb::storage::i64:
        return populate<std::int64_t>(tree, order, c, stride);
    }
  }

  // The type of the grid's positions: float64 ones are narrowed to float32.
  enum_t position_type() const {
    return position.type == zykio::data_types::float64 ? zykio::data_types::float32 : position.type;
  }

  // Describes the table channel by channel, in its order, including what the attributes alone do
  // not show: an integer colour is stored as floats, yet its entry keeps the integer type.
  void add_table_metadata(points::PointDataGrid& grid) const {
    grid.insertMeta(vdb::count_key, Int64Metadata(static_cast<std::int64_t>(table.size())));
    for (std::size_t i = 0; i < table.size(); ++i) {
      const channel& c = table[i];
      grid.insertMeta(vdb::channel_key(i, "name"), StringMetadata(c.name));
      // Position is given the type it was narrowed to, not the float64 it arrived with, since the
      // lost digits cannot be had back from the grid.
      const enum_t type = c.name == "Position" ? position_type() : c.type;
      grid.insertMeta(vdb::channel_key(i, "type"), StringMetadata(zykio::data_types::names[type]));
      grid.insertMeta(vdb::channel_key(i, "arity"),
                      Int64Metadata(static_cast<std::int64_t>(c.arity)));
      grid.insertMeta(vdb::channel_key(i, "attribute"),
                      StringMetadata(vdb::attribute_name(c.name)));
    }
  }

  std::string path;
  std::string name;
  channel_table table;
  std::uint64_t expected;
  vdb_write_options options;
  channel position;
  // Whole records in order of arrival, emptied by build_grid, so finish is meant to be called
  // once.
  std::vector<char> records;
};

}  // namespace

// Throws conversion_error at once for a table that cannot be written; `path` is not opened until
// finish.
std::unique_ptr<record_sink> make_vdb_writer(const std::string& path, const std::string& name,
                                             const channel_table& table, std::uint64_t count,
                                             const vdb_write_options& options) {
  return std::make_unique<vdb_writer>(path, name, table, count, options);
}

}  // namespace zykconvert
