#include "regular_input.hpp"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace zykcommon {

bool exists_but_not_regular(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(fs::u8path(path), error);
  // An error here (no such file, no permission to look) is the reader's to report.
  if (error || !fs::exists(status)) return false;
  return !fs::is_regular_file(status);
}

void require_regular_input(const std::string& path) {
  if (exists_but_not_regular(path)) throw std::runtime_error(path + ": not a regular file");
}

}  // namespace zykcommon
