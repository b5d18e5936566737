// zykconvert: a points grid that reads its leaves' buffers checked (see points_buffers.hpp),
// and its tree's topology once it is checked (see points_topology.hpp), put in OpenVDB's
// place for every points grid it reads. It is a PointDataGrid in all else:
// isType<PointDataGrid>() and gridPtrCast<PointDataGrid>() hold for it.
// Includes OpenVDB: only the VDB reader's files include this header.
#ifndef ZYKCONVERT_VDB_CHECKED_POINTS_GRID_HPP
#define ZYKCONVERT_VDB_CHECKED_POINTS_GRID_HPP

#include <openvdb/points/PointDataGrid.h>

#include <istream>

namespace zykconvert {
namespace vdb {

class checked_points_grid : public openvdb::points::PointDataGrid {
 public:
  /// For OpenVDB's grid registry.
  static openvdb::GridBase::Ptr make();

  void readTopology(std::istream& in) override;
  void readBuffers(std::istream& in) override;
  void readBuffers(std::istream& in, const openvdb::CoordBBox& box) override;

 private:
  friend void use_checked_points_grid();
  // Takes PointDataGrid's place in the registry (whose functions are for derived grids).
  static void replace_registered();
};

/// From now on, in this process, OpenVDB reads every points grid as a checked_points_grid.
/// Call after openvdb::initialize(); calls after the first do nothing.
void use_checked_points_grid();

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_CHECKED_POINTS_GRID_HPP
