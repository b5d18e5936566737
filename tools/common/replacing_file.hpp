// Tools' output files: written beside their final path and moved there only when complete.
#ifndef ZYKTOOLS_REPLACING_FILE_HPP
#define ZYKTOOLS_REPLACING_FILE_HPP

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

namespace zyktools {

/// A temporary file in the folder of `path`, renamed over `path` by `commit`.
///
/// Until `commit` succeeds, `path` is untouched: a failed or abandoned write leaves no
/// partial file and never destroys what was there (a regular file, a symlink, a device
/// node). The destructor removes the temporary file if it was not committed.
///
/// A `path` that is a symlink is written through: the temporary file goes beside the link's
/// final target and replaces it, and the link stays.
///
/// The constructor throws std::runtime_error "<path>: cannot create a file in its folder
/// (<reason>)" when the temporary file cannot be made. A file that replaces a regular file
/// keeps its permission bits, and its owner and group where the process may set them; a
/// new file gets the permissions a newly created file would (0666 less the umask).
class replacing_file {
 public:
  explicit replacing_file(std::string path);
  ~replacing_file();
  replacing_file(const replacing_file&) = delete;
  replacing_file& operator=(const replacing_file&) = delete;

  /// Where to write the contents: the temporary file's path.
  const std::string& temp_path() const { return temp_path_; }
  /// The final path.
  const std::string& path() const { return path_; }

  /// Renames the temporary file over the final path. Throws std::runtime_error
  /// "<path>: cannot replace the file (<reason>)" and keeps `path` as it was.
  void commit();

 private:
  std::string path_;
  std::string target_;  ///< `path` with its symlinks followed: the file replaced
  std::string temp_path_;
  bool committed_ = false;
};

/// Which file a path names: its device and inode (on Windows its volume and file index).
struct file_identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator<(const file_identity& o) const {
    return std::tie(device, inode) < std::tie(o.device, o.inode);
  }
  bool operator==(const file_identity& o) const { return device == o.device && inode == o.inode; }
};

/// The identity of the existing file at `path` (its symlinks followed); nullopt when there is
/// none. Never opens the file for reading, so a FIFO does not block it.
std::optional<file_identity> identity_of(const std::string& path);

/// True when both paths name one existing file (the same device and inode), so that a tool
/// can refuse to write its output over its input.
bool same_file(const std::string& a, const std::string& b);

}  // namespace zyktools

#endif  // ZYKTOOLS_REPLACING_FILE_HPP
