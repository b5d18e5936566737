/*
 * Gathers text from several threads under one lock and splits it into lines only when asked, so a
 * line may arrive in fragments.
 */
#include "captured_log.hpp"

#include <sstream>

namespace zykconvert {
namespace vdb {

void captured_log::append(const char* written, std::size_t size) {
  std::lock_guard<std::mutex> guard(lock);
  text.append(written, size);
}

std::vector<std::string> captured_log::lines() const {
  std::lock_guard<std::mutex> guard(lock);
  std::vector<std::string> found;
  std::istringstream in(text);
  const std::string warning = "WARNING: ";
  for (std::string line; std::getline(in, line);) {
    // A line holding nothing but the prefix becomes empty and is dropped.
    if (line.compare(0, warning.size(), warning) == 0) line.erase(0, warning.size());
    if (!line.empty()) found.push_back(line);
  }
  return found;
}

}  // namespace vdb
}  // namespace zykconvert
