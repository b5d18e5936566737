/*
 * Gives the process one temporary folder, named by its process id, and builds file paths inside
 * it.
 */
#include "scratch_folder.hpp"

#include <unistd.h>

#include <system_error>

namespace zyk_bench {

scratch_folder::scratch_folder()
    : folder(std::filesystem::temp_directory_path() /
             ("zyk-bench-" + std::to_string(static_cast<long>(getpid())))) {
  std::filesystem::create_directories(folder);
}

scratch_folder::~scratch_folder() {
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

std::string scratch_folder::file(const std::string& name) const {
  return (folder / name).string();
}

const scratch_folder& run_scratch_folder() {
  static const scratch_folder folder;
  return folder;
}

}  // namespace zyk_bench
