// The tools' output files, what holds on every platform: the target changes only on commit,
// from a hidden temporary beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "replacing_file_support.hpp"
#include "tools/common/replacing_file.hpp"

namespace fs = std::filesystem;
using namespace zyk_test;
using zyktools::replacing_file;

TEST(ReplacingFile, CommitPutsTheNewContentsInPlace) {
  const fs::path dir = scratch("commit");
  put(dir / "out.txt", "old");
  {
    replacing_file out((dir / "out.txt").string());
    EXPECT_EQ(fs::path(out.temp_path()).parent_path(), dir);
    EXPECT_EQ(fs::path(out.temp_path()).filename().string().rfind(".out.txt.", 0), 0u);
    put(out.temp_path(), "new");
    EXPECT_EQ(get(dir / "out.txt"), "old");
    out.commit();
  }
  EXPECT_EQ(get(dir / "out.txt"), "new");
  EXPECT_EQ(entries(dir), 1u);
}
