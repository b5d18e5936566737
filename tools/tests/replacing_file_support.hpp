// Helpers for the tests of replacing_file: a fresh scratch folder, whole-file text reads
// and writes, a count of a folder's entries, and the message of a step that must fail.
#ifndef TOOLS_TESTS_REPLACING_FILE_SUPPORT_HPP
#define TOOLS_TESTS_REPLACING_FILE_SUPPORT_HPP

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace zyk_test {

// An empty folder `name` under ZYK_TEST_TMP (or the system's temporary folder).
inline std::filesystem::path scratch(const std::string& name) {
  namespace fs = std::filesystem;
  const char* root = std::getenv("ZYK_TEST_TMP");
  fs::path dir = fs::path(root ? root : fs::temp_directory_path().string()) / "replacing" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline void put(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

inline std::string get(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline std::size_t entries(const std::filesystem::path& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

// The message of the std::runtime_error that `step` throws; a test failure (and "") when it
// throws none.
template <class Step>
std::string runtime_error_of(Step step) {
  try {
    step();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  ADD_FAILURE() << "no exception";
  return "";
}

}  // namespace zyk_test

#endif  // TOOLS_TESTS_REPLACING_FILE_SUPPORT_HPP
