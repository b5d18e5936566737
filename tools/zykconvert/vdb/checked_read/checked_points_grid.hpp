// zykconvert: the checked read of a VDB points grid. This folder reads the parts of OpenVDB's
// on-disk layout whose counts OpenVDB's own readers take on trust, and checks each count
// against the bytes that are there before anything is allocated or read:
//   - the tree's topology (points_topology): the root's tile and child counts, each root
//     tile's active flag, each internal node's stored values; the background and every
//     tile's value, 0 in a points tree (OpenVDB asserts on a leaf made of any other);
//   - the leaves' buffers (points_buffers): the pass count, each leaf's point offsets, each
//     attribute array's header (array_header: byte counts against value counts, storage
//     flags), each attribute's page headers (attribute_pages: the pages tile the arrays
//     exactly and fit in the file), each blosc block (blosc_block: valid, and of the size it
//     must expand to);
//   - every length read through checked_input, measured against the file's size.
// Left to OpenVDB: the file header, the grid descriptors and metadata, the transform, and an
// attribute set's descriptor (bounded only by the read's allocation_limit, in a program that links
// the allocation hook: see read_context.hpp).
// Written and checked against OpenVDB 10.0 (Debian 12's 10.0.1), whose file format version,
// 224 (OPENVDB_FILE_VERSION_MULTIPASS_IO), is the first that holds points grids. The build
// takes OpenVDB 10.x only (tools/CMakeLists.txt), and the VDB reader refuses a file newer
// than its OpenVDB's OPENVDB_FILE_VERSION (file_version), whose layout this folder may not
// know. A newer OpenVDB needs this folder read again against its layout first.
//
// A points grid that reads its leaves' buffers checked (see points_buffers.hpp),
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
