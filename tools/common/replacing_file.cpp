#include "replacing_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace zyktools {

namespace {

std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t creation_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

replacing_file::replacing_file(std::string path) : path_(std::move(path)) {
  // A hidden name in the same folder, so that the final rename stays on one file system.
  std::string pattern = folder_of(path_) + "/." + name_of(path_) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    throw std::runtime_error(path_ + ": cannot create a file in its folder (" +
                             std::strerror(errno) + ")");
  }
  fchmod(fd, creation_mode());
  close(fd);
  temp_path_.assign(name.data());
}

replacing_file::~replacing_file() {
  if (!committed_) unlink(temp_path_.c_str());
}

void replacing_file::commit() {
  if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
    throw std::runtime_error(path_ + ": cannot replace the file (" + std::strerror(errno) + ")");
  }
  committed_ = true;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace zyktools
