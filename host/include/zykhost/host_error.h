#ifndef ZYKHOST_HOST_ERROR_H
#define ZYKHOST_HOST_ERROR_H

#include <stdexcept>

namespace zykhost {

/// A failure of the host itself (bad scene file, plug-in that cannot be loaded, unknown
/// command). The message names the file and, where it helps, the place in it.
class host_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zykhost

#endif
