#ifndef ZYKHOST_FRAME_NAME_H
#define ZYKHOST_FRAME_NAME_H

#include <string>

namespace zykhost {

/// argument with its last run of '#' replaced by frame as printf("%0*d", the run's length,
/// frame) prints it, the sign counted in the width: out.####.zyk gives out.0001.zyk at
/// frame 1, out.-001.zyk at -1 and out.12345.zyk at 12345. An argument without '#' comes
/// back as it is.
std::string with_frame_number(const std::string& argument, int frame);

}  // namespace zykhost

#endif
