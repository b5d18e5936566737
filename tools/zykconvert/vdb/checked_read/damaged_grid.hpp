// zykconvert: a points grid whose stored leaves contradict themselves, found while they are
// read. The VDB reader says what() after the file's name.
#ifndef ZYKCONVERT_VDB_DAMAGED_GRID_HPP
#define ZYKCONVERT_VDB_DAMAGED_GRID_HPP

#include <stdexcept>
#include <string>

namespace zykconvert {
namespace vdb {

class damaged_grid : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Every message about a damaged points grid: "damaged points grid: " and what is wrong.
inline std::string damaged_points_grid(const std::string& what) {
  return "damaged points grid: " + what;
}

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_DAMAGED_GRID_HPP
