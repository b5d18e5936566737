#include "replacing_file.hpp"

#include "held_temporaries.hpp"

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

// The file that writing to `path` reaches: the last target of a chain of symlinks (which
// need not exist yet), else `path` itself. A relative target is read from its link's folder.
std::string written_path(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4095) + 1);
    const ssize_t n = readlink(current.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return current;
    const std::string next(target.data(), static_cast<std::size_t>(n));
    current = next[0] == '/' ? next : folder_of(current) + "/" + next;
  }
  return current;  // a loop: creating the temporary or the rename reports it
}

// The new file takes the mode, owner and group of the file it replaces (owner and group
// only where the process may change them), or a new file's mode when there is none.
void take_attributes(int fd, const std::string& replaced) {
  struct stat st {};
  if (stat(replaced.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    fchmod(fd, creation_mode());
    return;
  }
  if (fchown(fd, st.st_uid, st.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // Neither may be set (EPERM): the file stays the process's own.
  }
  fchmod(fd, st.st_mode & 0777);
}

}  // namespace

replacing_file::replacing_file(std::string path)
    : path_(std::move(path)), target_(written_path(path_)) {
  // A hidden name in the target's folder, so that the final rename stays on one file system.
  std::string pattern = folder_of(target_) + "/." + name_of(target_) + ".XXXXXX";
  temp_path_ = hold_new_temporary([&] {
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
      const std::string folder = target_ == path_ ? "its folder" : "the folder of " + target_;
      throw std::runtime_error(path_ + ": cannot create a file in " + folder + " (" +
                               std::strerror(errno) + ")");
    }
    take_attributes(fd, target_);
    close(fd);
    return std::string(name.data());
  });
}

replacing_file::~replacing_file() {
  if (!committed_) unlink(temp_path_.c_str());
  release_temporary(temp_path_);
}

void replacing_file::commit() {
  if (std::rename(temp_path_.c_str(), target_.c_str()) != 0) {
    throw std::runtime_error(path_ + ": cannot replace the file (" + std::strerror(errno) + ")");
  }
  committed_ = true;
  release_temporary(temp_path_);
}

std::optional<file_identity> identity_of(const std::string& path) {
  struct stat s {};
  if (stat(path.c_str(), &s) != 0) return std::nullopt;
  return file_identity{static_cast<std::uint64_t>(s.st_dev), static_cast<std::uint64_t>(s.st_ino)};
}

bool same_file(const std::string& a, const std::string& b) {
  const std::optional<file_identity> ia = identity_of(a);
  return ia && ia == identity_of(b);
}

}  // namespace zyktools
