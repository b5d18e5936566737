#ifndef ZYK_BENCH_SCRATCH_FOLDER_HPP
#define ZYK_BENCH_SCRATCH_FOLDER_HPP

// A temporary folder for the files the benchmarks write, removed when the run ends.

#include <filesystem>
#include <string>

namespace zyk_bench {

/// Creates <temp>/zyk-bench-<pid>; the destructor removes it with its contents.
class scratch_folder {
 public:
  scratch_folder();
  ~scratch_folder();
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;

  /// A path for a file named name inside the folder.
  std::string file(const std::string& name) const;

 private:
  std::filesystem::path folder;
};

/// The folder of this run; made on first use.
const scratch_folder& run_scratch_folder();

}  // namespace zyk_bench

#endif
