// zykconvert: what OpenVDB writes to standard error during one read, kept for our messages.
// OpenVDB logs its warnings ("WARNING: multi-buffer trees are no longer supported") to
// std::cerr, directly or through its logging library's console (Debian's is built with
// log4cplus, whose console appender writes to std::cerr on the logging thread). The buffer
// that route_openvdb_log() puts under std::cerr appends what a thread working for a read
// writes to that read's captured_log (see read_context.hpp); lines() hands back each line
// without the "WARNING: " OpenVDB puts first.
#ifndef ZYKCONVERT_VDB_CAPTURED_LOG_HPP
#define ZYKCONVERT_VDB_CAPTURED_LOG_HPP

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace zykconvert {
namespace vdb {

class captured_log {
 public:
  /// From any of the read's threads.
  void append(const char* text, std::size_t size);

  /// The lines written so far, each without a leading "WARNING: "; empty lines left out.
  std::vector<std::string> lines() const;

 private:
  mutable std::mutex lock;
  std::string text;
};

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_CAPTURED_LOG_HPP
