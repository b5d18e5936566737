#include "checked_points_grid.hpp"

#include <mutex>
#include <string>

#include "damaged_grid.hpp"
#include "points_buffers.hpp"
#include "points_topology.hpp"

namespace zykconvert {
namespace vdb {

namespace {

// Points grids came with the multi-pass layout; no earlier file holds one.
void check_version(std::istream& in) {
  const std::uint32_t version = openvdb::io::getFormatVersion(in);
  if (version < openvdb::OPENVDB_FILE_VERSION_MULTIPASS_IO) {
    throw damaged_grid(damaged_points_grid("in a VDB file of version " + std::to_string(version) +
                                           ", older than points grids"));
  }
}

}  // namespace

openvdb::GridBase::Ptr checked_points_grid::make() {
  return std::make_shared<checked_points_grid>();
}

void checked_points_grid::readTopology(std::istream& in) {
  check_version(in);
  check_points_topology(in);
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
