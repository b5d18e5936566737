// zykinfo reads a sequence's frames side by side (--jobs): the summary, --check and --stats
// say the same, byte for byte, at any number of jobs, damaged frames included.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "zykio/tests/zyk_export_record.hpp"
#include "zykio/tests/zyk_file_support.hpp"
#include "zykio/tests/zyk_read_test_support.hpp"

#include "zykinfo_run.hpp"

namespace fs = std::filesystem;

namespace {

using zyk_test::run_zykinfo;

constexpr int frame_count = 12;

std::string frame_path(const fs::path& dir, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "f.%04d.zyk", frame);
  return (dir / "seq" / name).string();
}

// Frames 1 to 12 of 40 x F particles each; the pattern.
std::string write_sequence(const fs::path& dir) {
  fs::create_directories(dir / "seq");
  for (int frame = 1; frame <= frame_count; ++frame) {
    std::vector<zyk_test::export_record> records(static_cast<std::size_t>(40 * frame));
    for (std::size_t i = 0; i < records.size(); ++i) {
      const float x = static_cast<float>(frame) + 0.37f * static_cast<float>(i);
      records[i] = {{x, -x, 1}, {0.5f, 0, 1}, {1, 2, x}, 0.1 * x, static_cast<std::uint16_t>(i)};
    }
    zyk_test::write_export_file(frame_path(dir, frame), records);
  }
  return (dir / "seq" / "f.####.zyk").string();
}

enum class damage { byte_after_body, cut_body, bad_header };

void damage_frame(const fs::path& dir, int frame, damage how) {
  const std::string path = frame_path(dir, frame);
  zyk_test::bytes file = zyk_test::read_file(path);
  switch (how) {
    case damage::byte_after_body:
      file.push_back(0);
      break;
    case damage::cut_body:
      file.resize(file.size() * 3 / 4);
      break;
    case damage::bad_header:
      file[0] = 'X';
      break;
  }
  zyk_test::write_file(path, file);
}

#if !defined(_WIN32)
// What a terminal shows at the end: each '\r' goes back to the line's start, and what is
// written over a line replaces it; trailing blanks dropped.
std::string screen(const std::string& text) {
  std::vector<std::string> lines(1);
  std::size_t column = 0;
  for (const char c : text) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else {
      std::string& line = lines.back();
      if (column < line.size()) {
        line[column] = c;
      } else {
        line += c;
      }
      ++column;
    }
  }
  std::string shown;
  for (std::string& line : lines) {
    line.erase(line.find_last_not_of(' ') + 1);
    shown += line + '\n';
  }
  return shown;
}
#endif

const std::vector<std::vector<std::string>> job_choices = {
    {"--jobs", "1"}, {"--jobs", "2"}, {"--jobs=8"}, {}};

// Runs `args` at every choice of --jobs and expects what --jobs 1 gives; returns that.
zyk_test::tool_result same_at_every_jobs(const fs::path& dir, const std::vector<std::string>& args,
                                         const zyk_test::tool_run_options& options = {}) {
  zyk_test::tool_result first;
  for (const std::vector<std::string>& jobs : job_choices) {
    std::vector<std::string> argv = jobs;
    argv.insert(argv.end(), args.begin(), args.end());
    const zyk_test::tool_result r = run_zykinfo(dir, argv, options);
    SCOPED_TRACE(jobs.empty() ? "default jobs" : jobs.back());
    if (jobs == job_choices.front()) {
      first = r;
      continue;
    }
    EXPECT_EQ(r.status, first.status);
    EXPECT_EQ(r.out, first.out);
    EXPECT_EQ(r.err, first.err);
  }
  return first;
}

}  // namespace

TEST(ZykinfoJobs, SoundFramesGiveOneOutputAtAnyJobs) {
  const fs::path dir = zyk_test::scratch_dir();
  const std::string pattern = write_sequence(dir);
  for (const char* mode : {"--check", "--stats", ""}) {
    SCOPED_TRACE(mode);
    std::vector<std::string> args = {pattern};
    if (*mode != '\0') args.insert(args.begin(), mode);
    const zyk_test::tool_result r = same_at_every_jobs(dir, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
  const zyk_test::tool_result check = same_at_every_jobs(dir, {"--check", pattern});
  EXPECT_EQ(check.out, pattern + ": ok (12 frames, 3120 particles)\n");
  const zyk_test::tool_result stats = same_at_every_jobs(dir, {"--stats", pattern});
  EXPECT_EQ(stats.out.substr(0, stats.out.find('\n')),
            pattern + ": 12 frames (1 to 12), 3120 particles");
}

TEST(ZykinfoJobs, DamagedFramesAreNamedInFrameOrderAtAnyJobs) {
  const fs::path dir = zyk_test::scratch_dir();
  const std::string pattern = write_sequence(dir);
  // The first and last frames, two side by side, and one alone, each damaged its own way.
  damage_frame(dir, 1, damage::cut_body);
  damage_frame(dir, 5, damage::byte_after_body);
  damage_frame(dir, 6, damage::bad_header);
  damage_frame(dir, 9, damage::cut_body);
  damage_frame(dir, 12, damage::byte_after_body);

  const zyk_test::tool_result check = same_at_every_jobs(dir, {"--check", pattern});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, pattern + ": 5 of 12 frames failed (frames 1, 5 to 6, 9, 12)\n");
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = check.err.find('\n', at)) != std::string::npos;
       at = end + 1) {
    lines.push_back(check.err.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 5u) << check.err;
  const int failed[] = {1, 5, 6, 9, 12};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string frame = " (frame " + std::to_string(failed[i]) + ")";
    EXPECT_EQ(lines[i].rfind("zykinfo: " + frame_path(dir, failed[i]), 0), 0u) << lines[i];
    EXPECT_EQ(lines[i].substr(lines[i].size() - frame.size()), frame) << lines[i];
  }

  // --stats stops at the first damaged frame; the summary reads the headers alone, so the
  // first frame that fails it is the one whose header is damaged.
  const zyk_test::tool_result stats = same_at_every_jobs(dir, {"--stats", pattern});
  EXPECT_EQ(stats.status, 1);
  EXPECT_EQ(stats.out, "");
  EXPECT_NE(stats.err.find("(frame 1)\n"), std::string::npos) << stats.err;
  const zyk_test::tool_result summary = same_at_every_jobs(dir, {pattern});
  EXPECT_EQ(summary.status, 1);
  EXPECT_NE(summary.err.find("(frame 6)\n"), std::string::npos) << summary.err;

  // With the first frames mended, --stats names the next damaged one.
  write_sequence(dir);
  damage_frame(dir, 7, damage::byte_after_body);
  damage_frame(dir, 10, damage::bad_header);
  const zyk_test::tool_result later = same_at_every_jobs(dir, {"--stats", pattern});
  EXPECT_EQ(later.status, 1);
  ASSERT_GT(later.err.size(), 10u);
  EXPECT_EQ(later.err.substr(later.err.size() - 10), "(frame 7)\n") << later.err;
}

#if !defined(_WIN32)
// On a terminal, frames read side by side share one progress line, blanked before each
// failure line: the screen at the end is the one that one frame at a time leaves.
TEST(ZykinfoJobs, TheProgressLineLeavesTheSameScreenAtAnyJobs) {
  const fs::path dir = zyk_test::scratch_dir();
  const std::string pattern = write_sequence(dir);
  damage_frame(dir, 3, damage::cut_body);
  damage_frame(dir, 8, damage::byte_after_body);
  zyk_test::tool_run_options options;
  options.output = zyk_test::tool_output::both_on_terminal;
  options.environment = {"ZYKINFO_TEST_LONG_RUN_BYTES=1"};

  for (const char* mode : {"--check", "--stats"}) {
    SCOPED_TRACE(mode);
    std::string first;
    for (const std::vector<std::string>& jobs : job_choices) {
      std::vector<std::string> argv = jobs;
      argv.push_back(mode);
      argv.push_back(pattern);
      const zyk_test::tool_result r = run_zykinfo(dir, argv, options);
      SCOPED_TRACE(jobs.empty() ? "default jobs" : jobs.back());
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find("zykinfo: checking"),
                mode == std::string("--check") ? std::string::npos : r.err.size());
      const std::string shown = screen(r.err);
      EXPECT_EQ(shown.find("zykinfo: checking"), std::string::npos) << shown;
      EXPECT_EQ(shown.find("zykinfo: reading"), std::string::npos) << shown;
      if (first.empty()) {
        first = shown;
      } else {
        EXPECT_EQ(shown, first);
      }
    }
  }
}
#endif
