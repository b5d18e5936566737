// zykconvert: the channel table of a points grid, and the attribute each channel is read
// from: the table the writer kept in the grid's metadata when it still fits the grid, else
// one made from the attributes themselves (see vdb_points.hpp for the names).
// Includes OpenVDB: only the VDB reader's files include this header.
#ifndef ZYKCONVERT_VDB_GRID_CHANNELS_HPP
#define ZYKCONVERT_VDB_GRID_CHANNELS_HPP

#include <openvdb/points/PointDataGrid.h>

#include <functional>
#include <string>
#include <vector>

#include "leaf_channel.hpp"
#include "tools/zykconvert/channel_table.hpp"

namespace zykconvert {
namespace vdb {

struct grid_channels {
  channel_table table;
  std::vector<source_channel> sources;  // in the table's order
};

/// The channels of `grid`, judged by its first leaf; `warn` gets one line for each attribute
/// left out or renamed. Throws conversion_error naming `path` for a grid without readable
/// positions.
grid_channels channels_of(const openvdb::points::PointDataGrid& grid, const std::string& path,
                          const std::function<void(const std::string&)>& warn);

}  // namespace vdb
}  // namespace zykconvert

#endif
