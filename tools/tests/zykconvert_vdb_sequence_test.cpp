// zykconvert reading VDB sequences several frames at once: each frame's records, OpenVDB's
// warnings and the memory bound of a read belong to that frame alone, whatever --jobs says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "zykio/tests/zyk_export_record.hpp"

#include "zykconvert_support.hpp"

namespace fs = std::filesystem;
using namespace zyk_test;

namespace {

// Runs zykconvert, under ThreadSanitizer with the suppressions of the threading library's own
// hand-overs (see tbb.tsan.supp); `limit` first when not empty (a shell command).
tool_result zykconvert_run(const fs::path& dir, const std::vector<std::string>& args,
                           const std::string& limit = "") {
  std::vector<std::string> argv = {"/bin/sh", "-c", limit + "exec \"$0\" \"$@\"", ZYKCONVERT_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  tool_run_options options;
  options.environment = zykconvert_environment();
  return run_tool(argv, dir, options);
}

std::string frame_name(const char* stem, int frame, const char* extension) {
  char name[64];
  std::snprintf(name, sizeof name, "%s.%04d.%s", stem, frame, extension);
  return name;
}

// Frame F: 400 + 37 * F particles whose values depend on F.
std::vector<export_record> frame_particles(int frame) {
  std::vector<export_record> records(static_cast<std::size_t>(400 + 37 * frame));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const float x = static_cast<float>(frame) + 0.125f * static_cast<float>(i % 512);
    records[i] = {{x, 0.25f * static_cast<float>(i), -x},
                  {0.5f, 0.25f, 1},
                  {1, -2, x},
                  0.5 * frame + 1,
                  static_cast<std::uint16_t>(i)};
  }
  return records;
}

// vdb.FFFF.vdb for frames 1..frames, written by zykconvert from ZYK frames; the pattern.
std::string write_vdb_frames(const fs::path& dir, int frames) {
  for (int frame = 1; frame <= frames; ++frame) {
    write_export_file(dir / frame_name("in", frame, "zyk"), frame_particles(frame));
  }
  const std::string pattern = (dir / "vdb.####.vdb").string();
  const tool_result r = zykconvert_run(dir, {(dir / "in.####.zyk").string(), pattern});
  EXPECT_EQ(r.status, 0) << r.err;
  return pattern;
}

// The tree's buffer count (the 4 bytes after the 120 of the uniform scale map) set to 2:
// OpenVDB reads the file and warns "multi-buffer trees are no longer supported".
void make_openvdb_warn(const fs::path& path) {
  bytes file = read_file(path);
  const std::string map = "UniformScaleMap";
  const auto found = std::search(file.begin(), file.end(), map.begin(), map.end());
  ASSERT_NE(found, file.end());
  const std::size_t at = std::size_t(found - file.begin()) + map.size() + 120;
  ASSERT_EQ(file[at], 1);
  file[at] = 2;
  write_file(path, file);
}

std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace

// Some frames make OpenVDB warn, the others not: at every --jobs, each warning names its own
// frame's file, once, and every frame holds the records it holds converted alone.
TEST(ZykconvertVdbSequence, FramesAtOnceKeepTheirRecordsAndWarnings) {
  if (!has_vdb) GTEST_SKIP() << no_vdb;
  const fs::path dir = scratch_dir();
  constexpr int frames = 24;
  const std::string input = write_vdb_frames(dir, frames);
  std::vector<std::string> expected;
  for (int frame = 1; frame <= frames; ++frame) {
    const fs::path path = dir / frame_name("vdb", frame, "vdb");
    if (frame % 3 == 1 || frame == 8) {
      make_openvdb_warn(path);
      expected.push_back("zykconvert: warning: " + path.string() +
                         ": multi-buffer trees are no longer supported (OpenVDB)");
    }
    const fs::path alone = dir / frame_name("alone", frame, "zyk");
    const tool_result r = zykconvert_run(dir, {path.string(), alone.string()});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  std::sort(expected.begin(), expected.end());

  for (const std::vector<std::string>& jobs : std::vector<std::vector<std::string>>{
           {"--jobs", "1"}, {"--jobs", "2"}, {"--jobs", "8"}, {}}) {
    const std::string stem = "jobs" + (jobs.empty() ? std::string("default") : jobs[1]);
    SCOPED_TRACE(stem);
    std::vector<std::string> args = jobs;
    args.push_back(input);
    args.push_back((dir / (stem + ".####.zyk")).string());
    const tool_result r = zykconvert_run(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sorted_lines(r.err), expected) << r.err;
    for (int frame = 1; frame <= frames; ++frame) {
      SCOPED_TRACE(frame);
      const zyk_contents alone = read_zyk(dir / frame_name("alone", frame, "zyk"));
      const zyk_contents got = read_zyk(dir / frame_name(stem.c_str(), frame, "zyk"));
      EXPECT_EQ(got.table, alone.table);
      EXPECT_TRUE(got.records == alone.records);
    }
  }
}

// The last frame's grid name made 4 GiB long: its own read is refused by its memory bound
// while the frames around it read theirs, and only it fails. (Outside the sanitizers, the
// run is also held to 2 GiB of address space.)
TEST(ZykconvertVdbSequence, OneFramesMemoryBoundIsItsOwn) {
  if (!has_vdb) GTEST_SKIP() << no_vdb;
  const fs::path dir = scratch_dir();
  constexpr int frames = 16;
  const std::string input = write_vdb_frames(dir, frames);
  const fs::path last = dir / frame_name("vdb", frames, "vdb");
  bytes file = read_file(last);
  const std::string name_field("\x06\x00\x00\x00points", 10);
  const auto found = std::search(file.begin(), file.end(), name_field.begin(), name_field.end());
  ASSERT_NE(found, file.end());
  found[3] = 0xff;  // 0xff000006 bytes
  write_file(last, file);
  std::string limit;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  limit = "ulimit -v 2097152; ";
#endif
  const std::string output = (dir / "out.####.zyk").string();
  const tool_result r = zykconvert_run(dir, {"--jobs", "8", input, output}, limit);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykconvert: " + last.string() + ": damaged: reading it would take more than " +
                       std::to_string(std::uint64_t{64} + file.size() * 1100 / 1048576) +
                       " MiB, more than a file of " + std::to_string(file.size()) +
                       " bytes can hold (frame " + std::to_string(frames) +
                       ")\n"
                       "zykconvert: " +
                       output + ": " + std::to_string(frames - 1) + " of " +
                       std::to_string(frames) + " frames written\n");
}
