// The tools' output files on POSIX: the target changes only as a whole, keeps its mode and
// owner, and is reached through links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "replacing_file_support.hpp"
#include "tools/common/replacing_file.hpp"

namespace fs = std::filesystem;
using namespace zyk_test;
using zyktools::replacing_file;

// The output is opened through the link and its block ends without a commit, so the destructor has
// to remove the temporary. The two entries left are the target and the link.
TEST(ReplacingFile, AbandonedWriteKeepsTheTargetAndLeavesNoTemporary) {
  const fs::path dir = scratch("abandon");
  put(dir / "target.txt", "keep me");
  fs::create_symlink(dir / "target.txt", dir / "link.txt");
  {
    replacing_file out((dir / "link.txt").string());
    put(out.temp_path(), "partial");
  }
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(get(dir / "target.txt"), "keep me");
  EXPECT_EQ(entries(dir), 2u);
}

TEST(ReplacingFile, NewFileGetsTheUsualPermissions) {
  const fs::path dir = scratch("mode");
  // The umask is fixed so that the expected mode does not depend on the caller's: 0666 without 022
  // is 0644.
  const mode_t old_mask = umask(022);
  {
    replacing_file out((dir / "new.txt").string());
    put(out.temp_path(), "x");
    out.commit();
  }
  // The mask belongs to the whole process, so it goes back before the ASSERT below, which would
  // leave the test early on failure.
  umask(old_mask);
  struct stat st {};
  ASSERT_EQ(stat((dir / "new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// The permission bits with setuid, setgid and sticky (07777). If stat fails, the test is marked
// failed and the zeroed struct gives 0.
mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

void replace(const fs::path& path, const std::string& text) {
  replacing_file out(path.string());
  put(out.temp_path(), text);
  out.commit();
}

TEST(ReplacingFile, ReplacedFileKeepsItsPermissions) {
  const fs::path dir = scratch("keep-mode");
  const mode_t old_mask = umask(022);
  // 0444 comes last because put() opens the file left by the round before, which its owner must
  // still be able to write.
  for (const mode_t mode : {0600u, 0640u, 0755u, 0444u}) {
    SCOPED_TRACE(mode);
    put(dir / "out.txt", "old");
    ASSERT_EQ(chmod((dir / "out.txt").c_str(), mode), 0);
    replace(dir / "out.txt", "new");
    EXPECT_EQ(get(dir / "out.txt"), "new");
    EXPECT_EQ(mode_of(dir / "out.txt"), mode);
  }
  umask(old_mask);
}

TEST(ReplacingFile, ReplacedFileKeepsItsOwnerAndGroupWhereThatMayBeSet) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  const fs::path dir = scratch("keep-owner");
  put(dir / "out.txt", "old");
  // Owner and group get different numbers, so that swapping the two would fail the checks below.
  ASSERT_EQ(chown((dir / "out.txt").c_str(), 4321, 4322), 0);
  replace(dir / "out.txt", "new");
  struct stat st {};
  ASSERT_EQ(stat((dir / "out.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
}

// A symlink output is written through: its target gets the new contents (and keeps its
// mode), the temporary file lives beside the target, and the link stays a link.
TEST(ReplacingFile, SymlinkIsWrittenThroughToItsTarget) {
  const fs::path dir = scratch("through-link");
  fs::create_directories(dir / "data");
  fs::create_directories(dir / "links");
  put(dir / "data" / "target.txt", "old");
  ASSERT_EQ(chmod((dir / "data" / "target.txt").c_str(), 0600), 0);
  // The order matters: "absolute.txt" is the link made by the first case. Relative targets resolve
  // from the link's own folder, so ../data/target.txt leads from links to data.
  const struct {
    const char* name;
    fs::path link_to;
  } cases[] = {
      {"absolute", dir / "data" / "target.txt"},
      {"relative", fs::path("..") / "data" / "target.txt"},
      {"a link to a link", "absolute.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path link = dir / "links" / (std::string(c.name) + ".txt");
    fs::create_symlink(c.link_to, link);
    {
      replacing_file out(link.string());
      // Compares the folders themselves, not their spelling, since a path reached through a
      // relative link may hold "..".
      EXPECT_TRUE(fs::equivalent(fs::path(out.temp_path()).parent_path(), dir / "data"));
      put(out.temp_path(), c.name);
      out.commit();
    }
    EXPECT_TRUE(fs::is_symlink(link));
    // Each case writes its own name, so contents left by the round before cannot pass.
    EXPECT_EQ(get(dir / "data" / "target.txt"), c.name);
    EXPECT_EQ(mode_of(dir / "data" / "target.txt"), 0600u);
  }
  EXPECT_EQ(entries(dir / "data"), 1u);
  EXPECT_EQ(entries(dir / "links"), 3u);
}

TEST(ReplacingFile, DanglingSymlinkCreatesItsTarget) {
  const fs::path dir = scratch("dangling-link");
  // The link may be made before its target exists; "made.txt" is taken relative to the link's
  // folder, here dir.
  fs::create_symlink("made.txt", dir / "link.txt");
  replace(dir / "link.txt", "new");
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(get(dir / "made.txt"), "new");
}

TEST(ReplacingFile, MissingFolderIsOneMessageNamingThePath) {
  const fs::path dir = scratch("missing");
  const std::string path = (dir / "no" / "out.txt").string();
  // The constructor alone must throw, before anything is written or committed, and the message
  // starts with the path as it was given.
  EXPECT_EQ(runtime_error_of([&] { replacing_file out(path); }),
            path + ": cannot create a file in its folder (No such file or directory)");
}

TEST(ReplacingFile, SameFileSeesThroughOtherSpellingsOfOnePath) {
  const fs::path dir = scratch("same");
  put(dir / "a.zyk", "a");
  put(dir / "b.zyk", "b");
  fs::create_symlink(dir / "a.zyk", dir / "alias.zyk");
  // Joining with "." does not normalise the path, so the two strings differ while naming one file.
  EXPECT_TRUE(zyktools::same_file((dir / "a.zyk").string(), (dir / "." / "a.zyk").string()));
  EXPECT_TRUE(zyktools::same_file((dir / "a.zyk").string(), (dir / "alias.zyk").string()));
  EXPECT_FALSE(zyktools::same_file((dir / "a.zyk").string(), (dir / "b.zyk").string()));
  // A missing file gives false, not an exception.
  EXPECT_FALSE(zyktools::same_file((dir / "a.zyk").string(), (dir / "none.zyk").string()));
}
