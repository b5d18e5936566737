// zykconvert: what OpenVDB writes to standard error while it reads, kept for our messages.
// OpenVDB logs its warnings ("WARNING: multi-buffer trees are no longer supported") to
// std::cerr, directly or through its logging library's console: while a captured_log lives,
// std::cerr writes into it instead, and lines() hands back each line without the
// "WARNING: " OpenVDB puts first.
#ifndef ZYKCONVERT_VDB_CAPTURED_LOG_HPP
#define ZYKCONVERT_VDB_CAPTURED_LOG_HPP

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace zykconvert {
namespace vdb {

class captured_log {
 public:
  captured_log() : previous(std::cerr.rdbuf(text.rdbuf())) {}
  ~captured_log() { std::cerr.rdbuf(previous); }
  captured_log(const captured_log&) = delete;
  captured_log& operator=(const captured_log&) = delete;

  /// The lines written so far, each without a leading "WARNING: "; empty lines left out.
  std::vector<std::string> lines() const {
    std::vector<std::string> found;
    std::istringstream in(text.str());
    for (std::string line; std::getline(in, line);) {
      const std::string warning = "WARNING: ";
      if (line.compare(0, warning.size(), warning) == 0) line.erase(0, warning.size());
      if (!line.empty()) found.push_back(line);
    }
    return found;
  }

 private:
  std::ostringstream text;
  std::streambuf* previous;
};

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_CAPTURED_LOG_HPP
