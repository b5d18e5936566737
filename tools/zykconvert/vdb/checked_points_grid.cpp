#include "checked_points_grid.hpp"

#include <mutex>
#include <string>

#include "checked_input.hpp"
#include "damaged_grid.hpp"
#include "points_buffers.hpp"

namespace zykconvert {
namespace vdb {

namespace {

// Points grids came with the multi-pass layout; no earlier file holds one.
void check_version(std::istream& in) {
  const std::uint32_t version = openvdb::io::getFormatVersion(in);
  if (version < openvdb::OPENVDB_FILE_VERSION_MULTIPASS_IO) {
    throw damaged_grid("damaged points grid: in a VDB file of version " + std::to_string(version) +
                       ", older than points grids");
  }
}

// The tree's topology starts with its buffer count, the root's background value and its
// counts of tiles (17 bytes each) and children (12 bytes and their own topology each).
// OpenVDB reads that many whatever the file holds: a damaged count of tiles spins for
// minutes over the end of the file. The counts are checked here, and the stream left as it
// was.
void check_root_counts(std::istream& stream) {
  checked_input in(stream);
  const std::uint64_t start = in.position();
  in.skip(2 * sizeof(std::uint32_t));
  const std::uint64_t tiles = in.read_value<std::uint32_t>();
  const std::uint64_t children = in.read_value<std::uint32_t>();
  if (tiles * 17 + children * 12 > in.remaining()) {
    throw damaged_grid("damaged points grid: its tree's root has " + std::to_string(tiles) +
                       " tiles and " + std::to_string(children) +
                       " children, more than the rest of the file holds");
  }
  in.seek_to(start);
}

}  // namespace

openvdb::GridBase::Ptr checked_points_grid::make() {
  return std::make_shared<checked_points_grid>();
}

void checked_points_grid::readTopology(std::istream& in) {
  check_version(in);
  check_root_counts(in);
  openvdb::points::PointDataGrid::readTopology(in);
}

void checked_points_grid::readBuffers(std::istream& in) {
  check_version(in);
  read_points_buffers(tree(), in);
}

// As OpenVDB does for a grid read in passes: the whole grid, then clipped.
void checked_points_grid::readBuffers(std::istream& in, const openvdb::CoordBBox& box) {
  readBuffers(in);
  tree().clip(box);
}

void checked_points_grid::replace_registered() {
  const openvdb::Name type = openvdb::points::PointDataGrid::gridType();
  GridBase::unregisterGrid(type);
  GridBase::registerGrid(type, &checked_points_grid::make);
}

void use_checked_points_grid() {
  static std::once_flag once;
  std::call_once(once, &checked_points_grid::replace_registered);
}

}  // namespace vdb
}  // namespace zykconvert
