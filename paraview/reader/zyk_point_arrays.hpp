// The ParaView reader: one ZYK file as a VTK point cloud.
#ifndef ZYKPARAVIEW_ZYK_POINT_ARRAYS_HPP
#define ZYKPARAVIEW_ZYK_POINT_ARRAYS_HPP

#include <string>

class vtkPolyData;

namespace zykparaview {

/*
   Reads every record of the ZYK file at `path` into `output`, which it clears first:
   - "Position" of arity 3 gives the points (float16 widened to float32); without it every
     point is at the origin;
   - every other channel is a point-data array of its name, its own type and its arity as
     components (float16 widened to float32: VTK has no 16-bit float); a channel of arity 0
     has no array;
   - a colour (the colour rule, tools/common/colour_rule.hpp) is the active scalars, so that
     Map Scalars off draws it as it is: float types and uint8 as stored, uint16 as float32
     value / 65535;
   - one vertex cell per point.
   Throws what zykio throws (zyk_read_error "<path>: <what is wrong>").
*/
void read_points(const std::string& path, vtkPolyData* output);

}  // namespace zykparaview

#endif  // ZYKPARAVIEW_ZYK_POINT_ARRAYS_HPP
