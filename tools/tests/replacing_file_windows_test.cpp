// The tools' output files on Windows: the target changes only on commit, and only as a
// whole; a file is known by its volume and file index.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "replacing_file_support.hpp"
#include "tools/common/replacing_file.hpp"

namespace fs = std::filesystem;
using namespace zyk_test;
using zyktools::replacing_file;

// Each replacing file of one target has a temporary of its own; a bare name is in the
// current folder, and forward slashes work as backslashes do.
TEST(ReplacingFileWindows, TemporariesAreDistinctAndBesideTheTarget) {
  const fs::path dir = scratch("distinct");
  replacing_file a((dir / "out.txt").string());
  replacing_file b((dir.generic_string() + "/out.txt"));
  EXPECT_NE(a.temp_path(), b.temp_path());
  EXPECT_EQ(fs::path(b.temp_path()).parent_path(), dir);
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  {
    replacing_file bare("bare.txt");
    EXPECT_EQ(bare.temp_path().rfind(".bare.txt.", 0), 0u) << bare.temp_path();
    EXPECT_TRUE(fs::exists(dir / bare.temp_path()));
  }
  fs::current_path(before);
  EXPECT_EQ(entries(dir), 2u);  // a's and b's, until they go
}

TEST(ReplacingFileWindows, AbandonedWriteKeepsTheTargetAndLeavesNoTemporary) {
  const fs::path dir = scratch("abandon");
  put(dir / "target.txt", "keep me");
  {
    replacing_file out((dir / "target.txt").string());
    put(out.temp_path(), "partial");
  }
  EXPECT_EQ(get(dir / "target.txt"), "keep me");
  EXPECT_EQ(entries(dir), 1u);
}

TEST(ReplacingFileWindows, MissingFolderIsOneMessageNamingThePath) {
  const fs::path dir = scratch("missing");
  const std::string path = (dir / "no" / "out.txt").string();
  const std::string message = runtime_error_of([&] { replacing_file out(path); });
  const std::string start = path + ": cannot create a file in its folder (";
  EXPECT_EQ(message.rfind(start, 0), 0u) << message;
  ASSERT_GT(message.size(), start.size() + 1) << "no reason given";
  EXPECT_EQ(message.back(), ')');
  EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
}

// A target that cannot be replaced (a folder) stays as it was; the temporary goes.
TEST(ReplacingFileWindows, FailedCommitKeepsTheTarget) {
  const fs::path dir = scratch("failed");
  fs::create_directory(dir / "taken");
  put(dir / "taken" / "inside.txt", "x");
  {
    replacing_file out((dir / "taken").string());
    put(out.temp_path(), "new");
    const std::string message = runtime_error_of([&] { out.commit(); });
    EXPECT_EQ(message.rfind((dir / "taken").string() + ": cannot replace the file (", 0), 0u)
        << message;
  }
  EXPECT_TRUE(fs::is_directory(dir / "taken"));
  EXPECT_EQ(get(dir / "taken" / "inside.txt"), "x");
  EXPECT_EQ(entries(dir), 1u);
}

TEST(ReplacingFileWindows, SameFileIsOneVolumeAndFileIndex) {
  const fs::path dir = scratch("same");
  put(dir / "a.zyk", "a");
  put(dir / "b.zyk", "b");
  fs::create_hard_link(dir / "a.zyk", dir / "link.zyk");
  const std::string a = (dir / "a.zyk").string();
  EXPECT_TRUE(zyktools::same_file(a, a));
  EXPECT_TRUE(zyktools::same_file(a, (dir / "." / "a.zyk").string()));
  EXPECT_TRUE(zyktools::same_file(a, dir.generic_string() + "/a.zyk"));
  EXPECT_TRUE(zyktools::same_file(a, (dir / "A.ZYK").string()));  // names ignore case
  EXPECT_TRUE(zyktools::same_file(a, (dir / "link.zyk").string()));
  EXPECT_FALSE(zyktools::same_file(a, (dir / "b.zyk").string()));
  EXPECT_FALSE(zyktools::same_file(a, (dir / "none.zyk").string()));
  EXPECT_FALSE(zyktools::same_file((dir / "none.zyk").string(), (dir / "none.zyk").string()));
}
