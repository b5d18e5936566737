// zykconvert: the first points grid of a VDB file as records (see vdb_points.hpp).
#include <openvdb/io/Stream.h>
#include <openvdb/points/AttributeGroup.h>
#include <openvdb/points/PointCount.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "thread_arena.hpp"
#include "tools/zykconvert/vdb/channels/grid_channels.hpp"
#include "tools/zykconvert/vdb/channels/leaf_channel.hpp"
#include "tools/zykconvert/vdb/channels/leaf_converter.hpp"
#include "tools/zykconvert/vdb/channels/leaf_spans.hpp"
#include "tools/zykconvert/vdb/channels/parallel_each.hpp"
#include "tools/zykconvert/vdb/checked_read/checked_points_grid.hpp"
#include "tools/zykconvert/vdb/checked_read/damaged_grid.hpp"
#include "tools/zykconvert/vdb/checked_read/file_version.hpp"
#include "tools/zykconvert/vdb/checked_read/message_text.hpp"
#include "tools/zykconvert/vdb/checked_read/read_context.hpp"
#include "vdb_attributes.hpp"
#include "vdb_points.hpp"

namespace zykconvert {

namespace {

using namespace openvdb;
using vdb::leaf_node;
using vdb::source_channel;
using vdb::text;
using vdb::value_kind;
using warning = std::function<void(const std::string&)>;

class vdb_reader : public record_source {
 public:
  // `in` is the file that `path` names in messages.
  vdb_reader(std::istream& in, const std::string& path, unsigned threads, const warning& warn)
      : path(path), arena(threads) {
    openvdb::initialize();
    vdb::use_checked_points_grid();
    try {
      arena.run([&] {
        load_grid(in, warn);
        spans = vdb::leaf_spans(grid->tree());
        check_leaves();
      });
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
      arena.run([&] { n = read_points(buffer, max_records); });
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
  // Finds the grid, then its channels.
  void load_grid(std::istream& in, const warning& warn) {
    find_points_grid(read_grids(in, warn), warn);
    count = points::pointCount(grid->tree());
    vdb::grid_channels channels = vdb::channels_of(*grid, path, warn);
    table = std::move(channels.table);
    sources = std::move(channels.sources);
  }

  // Reads every grid through a stream, so that a file cut short shows as a read that failed
  // (OpenVDB itself may take the missing bytes for data), in no more memory than a file of
  // its size can hold. The read's context (its memory bound and OpenVDB's lines) is this
  // read's alone: the frames of a sequence are read at once.
  GridPtrVecPtr read_grids(std::istream& in, const warning& warn) const {
    const std::uint64_t file_bytes = stream_size(in);
    refuse_newer_file(in);
    const std::uint64_t memory = vdb::memory_for_file(file_bytes);
    vdb::read_context context(memory);
    GridPtrVecPtr grids;
    bool refused = false;
    {
      const vdb::working_for reading(&context);
      try {
        io::Stream stream(in, /*delayLoad=*/false);
        grids = stream.getGrids();
      } catch (const std::bad_alloc&) {
        if (!context.memory.reached()) throw;
        refused = true;
      }
    }
    if (refused) {
      throw conversion_error(path, "damaged: reading it would take more than " +
                                       std::to_string(memory >> 20) + " MiB, more than a file of " +
                                       std::to_string(file_bytes) + " bytes can hold");
    }
    // OpenVDB's own warnings, said as ours.
    for (const std::string& line : context.log.lines()) warn(path + ": " + line + " (OpenVDB)");
    if (in.fail()) throw conversion_error(path, "truncated (the file ends inside its grids)");
    return grids;
  }

  // The checked read knows the layout of the files its OpenVDB writes, and earlier ones.
  void refuse_newer_file(std::istream& in) const {
    const std::uint32_t version = vdb::file_format_version(in);
    if (version > OPENVDB_FILE_VERSION) {
      throw conversion_error(path, "written by a newer OpenVDB (file format version " +
                                       text(version) + "; this zykconvert reads up to " +
                                       text(OPENVDB_FILE_VERSION) + ")");
    }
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
      // Only the first match is kept, but the count goes on so that the warning can give the full
      // number.
      if (points_grids++ == 0) grid = gridPtrCast<points::PointDataGrid>(candidate);
    }
    if (points_grids == 0) throw conversion_error(path, "no points grid in the file");
    if (points_grids > 1) {
      warn(path + ": " + std::to_string(points_grids) + " points grids; converting the first, \"" +
           grid->getName() + "\"");
    }
  }

  // Every leaf against the first: each channel's attribute of the same type and stride in
  // every leaf, holding one value (or one uniform value) for each of the leaf's points, and
  // point offsets that never decrease. OpenVDB's handles trust all of these.
  void check_leaves() const {
    const auto first = grid->tree().cbeginLeaf();
    // A tree without leaves has no arrays to compare, and the reader then simply has 0 records.
    if (!first) return;
    std::vector<const points::AttributeArray*> expected;
    // expected[k] belongs to sources[k]. The pointers refer to arrays inside the first leaf, which
    // the grid keeps alive during the parallel check.
    for (const source_channel& c : sources) expected.push_back(&array_of(*first, c));
    vdb::parallel_each(spans.all().size(),
                       [&](std::size_t i) { check_leaf(*spans.all()[i].leaf, expected); });
  }

  void check_leaf(const leaf_node& node,
                  const std::vector<const points::AttributeArray*>& expected) const {
    const std::string where =
        vdb::damaged_points_grid("in the leaf at " + text(node.origin()) + ", ");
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
      throw conversion_error(path, vdb::damaged_points_grid(
                                       "the leaf at " + text(node.origin()) + " lacks " +
                                       (c.kind == value_kind::group ? "group \"" : "attribute \"") +
                                       c.attribute + "\""));
    }
    return node.constAttributeArray(index);
  }

  static std::string type_text(const NamePair& type) {
    return type.first + " (" + type.second + ")";
  }

  // The next records, up to max_records; 0 after the last leaf. The leaves that hold them
  // are converted in parallel, each into its own slice of the buffer.
  std::uint64_t read_points(char* buffer, std::uint64_t max_records) {
    // The batch is the half-open range [begin, end) of record numbers. Taking the minimum against
    // what is left, rather than adding max_records first, keeps a huge request from overflowing:
    // with 10 points, 8 delivered and 5 asked for, end is 10.
    const std::uint64_t begin = delivered;
    const std::uint64_t end = begin + std::min(max_records, spans.total() - begin);
    if (begin == end) return 0;
    const std::size_t first_leaf = spans.leaf_of(begin);
    // The leaf of the last record wanted, not of `end`, which may belong to the next leaf or to
    // none. The early return above guarantees that there is such a record.
    const std::size_t last_leaf = spans.leaf_of(end - 1);
    const std::shared_ptr<const math::MapBase> map = grid->transform().baseMap();
    vdb::parallel_each(last_leaf - first_leaf + 1, [&](std::size_t i) {
      const vdb::leaf_spans::span& s = spans.all()[first_leaf + i];
      // Clips the batch to this leaf. With leaves of records 0..99 and 100..249 and a batch of
      // 50..149, the second leaf converts its own points 0 to 50 (exclusive) into the buffer from
      // record 50 on.
      const std::uint64_t from = std::max(begin, s.first);
      const std::uint64_t to = std::min(end, s.first + s.count);
      // True for a leaf without points that lies between two others.
      if (from >= to) return;
      const vdb::leaf_converter converter(*s.leaf, sources, *map, path);
      converter.convert(static_cast<Index>(from - s.first), static_cast<Index>(to - s.first),
                        buffer + (from - begin) * table.record_size(), table.record_size());
    });
    return end - begin;
  }

  std::string path;
  vdb::thread_arena arena;  // the reader's parallel loops, OpenVDB's among them
  points::PointDataGrid::Ptr grid;
  channel_table table;
  std::vector<source_channel> sources;
  std::uint64_t count = 0;
  std::uint64_t delivered = 0;

  // Points into the grid's leaves; declared after `grid`, it is destroyed before it.
  vdb::leaf_spans spans;
};

}  // namespace

std::unique_ptr<record_source> open_vdb_reader(const std::string& path, unsigned threads,
                                               const warning& warn) {
  // A local stream is enough, because the constructor finishes with it before returning.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw conversion_error(path, "cannot open for reading");
  return std::make_unique<vdb_reader>(in, path, threads, warn);
}

std::unique_ptr<record_source> open_vdb_reader(std::istream& in, const std::string& name,
                                               unsigned threads, const warning& warn) {
  return std::make_unique<vdb_reader>(in, name, threads, warn);
}

}  // namespace zykconvert
