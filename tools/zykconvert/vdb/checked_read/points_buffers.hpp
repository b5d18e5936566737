// zykconvert: the buffers of a VDB points grid's leaves (point offsets, attribute sets and
// their values), read as OpenVDB lays them out but checked before any count is trusted.
//
// OpenVDB stores them in passes, each over every leaf in tree order: the size of each
// leaf's point offsets; each leaf's attribute descriptor (or one shared by the leaves that
// follow) and its arrays' headers; for each attribute in turn the headers of its pages; the
// point offsets; for each attribute in turn the bytes of its pages; then nothing. The pass
// count, stored first, is 4 and two for each attribute of the leaf that has the most.
// OpenVDB's own reader takes every byte count as given, and a damaged one makes it read an
// array from a page it never loaded or past a page's end (abort, crash). Here each array
// header is checked against its counts, the pages are checked to be tiled exactly by their
// arrays (see attribute_pages.hpp), every compressed block against what it must expand to,
// and every length against the file's size; then the pages are expanded in parallel and
// each array gets its slice through OpenVDB's reader of an array stored in place.
// Includes OpenVDB: only the VDB reader's files include this header.
#ifndef ZYKCONVERT_VDB_POINTS_BUFFERS_HPP
#define ZYKCONVERT_VDB_POINTS_BUFFERS_HPP

#include <openvdb/points/PointDataGrid.h>

#include <istream>

namespace zykconvert {
namespace vdb {

/// Reads the buffers of every leaf of `tree`, whose topology is read, from `in` (seekable,
/// at the grid's buffers). Throws damaged_grid for a grid whose counts disagree.
void read_points_buffers(openvdb::points::PointDataTree& tree, std::istream& in);

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_POINTS_BUFFERS_HPP
