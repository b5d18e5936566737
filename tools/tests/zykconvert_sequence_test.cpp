// zykconvert on sequences (in.####.zyk out.####.vdb): every frame converted, several at once,
// a damaged frame named with the frames written before it kept, --frames and gaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "zykio/tests/zyk_export_record.hpp"

#include "zykconvert_support.hpp"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using namespace zyk_test;

namespace {

// Runs zykconvert as run_zykconvert does; under ThreadSanitizer, with the suppressions of
// the threading library's own hand-overs (see tbb.tsan.supp).
tool_result zykconvert_run(const fs::path& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {ZYKCONVERT_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  tool_run_options options;
  options.environment = zykconvert_environment();
  return run_tool(argv, dir, options);
}

// Frame F of the fixture: 50 + 10 * |F| particles whose values depend on F.
std::vector<export_record> frame_particles(int frame) {
  // The absolute value keeps the count positive for negative frames: frame -2 gives 70 particles
  // and frame 6 gives 110. Frames -2 and 2 have equal counts but differ in their values.
  std::vector<export_record> records(static_cast<std::size_t>(50 + 10 * std::abs(frame)));
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Steps of 1/8 from a whole number are exact in a float for frames this small, so no rounding
    // blurs the comparisons: particle 109 of frame 6 has x = 19.625.
    const float x = static_cast<float>(frame) + 0.125f * static_cast<float>(i);
    records[i] = {{x, 2 * x, -x},
                  {0.5f, 0.25f, 1},
                  {1, -2, x},
                  0.5 * frame + 1,
                  static_cast<std::uint16_t>(i)};
  }
  return records;
}

std::string frame_name(const char* stem, int frame, const char* extension) {
  char name[64];
  // The width of 4 counts the minus sign, so frame 3 becomes "in.0003.zyk" and frame -2
  // "in.-002.zyk".
  std::snprintf(name, sizeof name, "%s.%04d.%s", stem, frame, extension);
  return name;
}

// in.FFFF.zyk for each frame of first..last in `dir`; the pattern.
std::string write_frames(const fs::path& dir, int first, int last) {
  for (int frame = first; frame <= last; ++frame) {
    write_export_file(dir / frame_name("in", frame, "zyk"), frame_particles(frame));
  }
  // The four # stand for the same width that frame_name pads to; the two must change together.
  return (dir / "in.####.zyk").string();
}

// Cuts a frame's body short: it opens, and fails while its records are read.
void damage(const fs::path& path) {
  bytes file = read_file(path);
  // The cut is made at the end, so the header stays whole. The size is unsigned, so the file must
  // hold at least 8 bytes.
  file.resize(file.size() - 8);
  write_file(path, file);
}

// The files of `dir` whose names start with `prefix`, sorted.
std::vector<std::string> names_starting(const fs::path& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

#if !defined(_WIN32)
// zykconvert_run under a time bound: a FIFO opened to be read would block it with no end.
tool_result zykconvert_bounded(const fs::path& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {ZYKCONVERT_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  tool_run_options options;
  options.environment = zykconvert_environment();
  return run_tool_bounded(argv, dir, 60, options);
}
#endif

// A name that begins with a dot counts as a temporary file. directory_iterator leaves out "." and
// "..", so these cannot make the check fail.
bool no_temporary_files(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind(".", 0) == 0) return false;
  }
  return true;
}

}  // namespace

// Six frames go out to PLY and back. The middle pattern is written with %04d and the outer ones
// with ####, so both spellings are tried, as output and as input.
TEST(ZykconvertSequence, ZykToPlyAndBackKeepsEveryFrame) {
  const fs::path dir = scratch_dir();
  const std::string input = write_frames(dir, -2, 3);  // negative frames: "-002"
  const std::string ply = (dir / "mid.%04d.ply").string();
  tool_result r = zykconvert_run(dir, {"--jobs", "3", input, ply});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  r = zykconvert_run(dir, {ply, (dir / "back.####.zyk").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  for (int frame = -2; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    const zyk_contents original = read_zyk(dir / frame_name("in", frame, "zyk"));
    const zyk_contents back = read_zyk(dir / frame_name("back", frame, "zyk"));
    EXPECT_EQ(back.table, original.table);
    EXPECT_TRUE(back.records == original.records);
  }
  EXPECT_EQ(names_starting(dir, "back.").size(), 6u);
  // The order is by character, not by number: "-001" comes before "-002", so frame -1 is first
  // although -2 is the lowest frame.
  EXPECT_EQ(names_starting(dir, "back.").front(), "back.-001.zyk");  // '-' sorts first
}

// A frame's output file as it is whatever else runs: a VDB file's random UUID (36 bytes after
// the 21 of its header's start) blanked.
bytes output_bytes(const fs::path& path) {
  bytes file = read_file(path);
  if (path.extension() == ".vdb" && file.size() > 57) {
    std::fill(file.begin() + 21, file.begin() + 57, std::uint8_t('-'));
  }
  return file;
}

// Every split of frames at once and each frame's threads writes each frame's file as that
// frame converted alone: frames of thousands of points over many VDB leaves, where a frame's
// own threads share its work.
TEST(ZykconvertSequence, EverySplitOfJobsAndThreadsWritesTheSameFiles) {
  const fs::path dir = scratch_dir();
  constexpr int frames = 6;
  for (int frame = 1; frame <= frames; ++frame) {
    std::vector<export_record> records(static_cast<std::size_t>(3000 + 500 * frame));
    for (std::size_t i = 0; i < records.size(); ++i) {
      const float t = static_cast<float>(i) * 0.37f + static_cast<float>(frame);
      records[i] = {
          {std::fmod(t, 40.0f) - 20, std::fmod(t * 1.7f, 30.0f), std::fmod(t * 2.3f, 20.0f)},
          {0.5f, 0.25f, std::fmod(t, 1.0f)},
          {1, -2, t},
          0.5 * frame + static_cast<double>(i),
          static_cast<std::uint16_t>(i)};
    }
    write_export_file(dir / frame_name("in", frame, "zyk"), records);
  }
  const std::string input = (dir / "in.####.zyk").string();
#if defined(__SANITIZE_THREAD__)
  // Under ThreadSanitizer, each frame on one thread: oneTBB's library is not built for it, so
  // a frame's own parallel loops look raced where a worker read a stack slot that the calling
  // thread reuses after the loop (seen in the VDB writer; no stack to suppress by).
  const std::vector<std::string> alone_threads = {"--threads", "1"};
  const std::vector<std::vector<std::string>> splits = {{"--jobs", "1", "--threads", "1"},
                                                        {"--jobs", "2", "--threads", "1"},
                                                        {"--jobs", "4", "--threads", "1"},
                                                        {}};
#else
  const std::vector<std::string> alone_threads;
  const std::vector<std::vector<std::string>> splits = {
      {"--jobs", "1", "--threads", "1"}, {"--jobs", "2", "--threads", "1"},
      {"--jobs", "4", "--threads", "1"}, {"--jobs", "2", "--threads", "3"},
      {"--jobs", "1", "--threads", "0"}, {}};
#endif
  std::vector<std::string> extensions = {"ply"};
  if (has_vdb) extensions.push_back("vdb");
  for (const std::string& extension : extensions) {
    SCOPED_TRACE(extension);
    for (int frame = 1; frame <= frames; ++frame) {
      std::vector<std::string> args = alone_threads;
      args.push_back((dir / frame_name("in", frame, "zyk")).string());
      args.push_back((dir / frame_name("alone", frame, extension.c_str())).string());
      const tool_result r = zykconvert_run(dir, args);
      ASSERT_EQ(r.status, 0) << r.err;
    }
    for (std::size_t s = 0; s < splits.size(); ++s) {
      SCOPED_TRACE("split " + std::to_string(s));
      const std::string stem = "split" + std::to_string(s);
      std::vector<std::string> args = splits[s];
      args.push_back(input);
      args.push_back((dir / (stem + ".####." + extension)).string());
      const tool_result r = zykconvert_run(dir, args);
      ASSERT_EQ(r.status, 0) << r.err;
      for (int frame = 1; frame <= frames; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(output_bytes(dir / frame_name(stem.c_str(), frame, extension.c_str())) ==
                    output_bytes(dir / frame_name("alone", frame, extension.c_str())));
      }
    }
  }
}

TEST(ZykconvertSequence, ADamagedFrameIsNamedAndTheFramesBeforeItAreKept) {
  for (const char* format : {"ply", "vdb"}) {
    if (std::string(format) == "vdb" && !has_vdb) continue;
    SCOPED_TRACE(format);
    const fs::path dir = scratch_dir() / format;
    fs::create_directories(dir);
    const std::string input = write_frames(dir, 1, 6);
    const fs::path damaged = dir / frame_name("in", 4, "zyk");
    damage(damaged);
    const std::string output = (dir / (std::string("out.####.") + format)).string();

    // One frame at a time: 1 to 3 written, 4 fails, 5 and 6 are not started.
    const tool_result r = zykconvert_run(dir, {"--jobs", "1", input, output});
    EXPECT_EQ(r.status, 1);
    const std::string first_line = r.err.substr(0, r.err.find('\n') + 1);
    EXPECT_EQ(first_line.rfind("zykconvert: " + damaged.string() + ": ", 0), 0u) << r.err;
    EXPECT_NE(first_line.find(" (frame 4)\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.substr(first_line.size()),
              "zykconvert: " + output + ": 3 of 6 frames written\n");
    EXPECT_EQ(names_starting(dir, "out."),
              (std::vector<std::string>{frame_name("out", 1, format), frame_name("out", 2, format),
                                        frame_name("out", 3, format)}));
    EXPECT_TRUE(no_temporary_files(dir));

    // The frames kept are whole: they convert back to their records.
    for (int frame = 1; frame <= 3; ++frame) {
      const fs::path back = dir / frame_name("back", frame, "zyk");
      ASSERT_EQ(
          zykconvert_run(dir, {(dir / frame_name("out", frame, format)).string(), back.string()})
              .status,
          0);
      EXPECT_TRUE(sorted(read_zyk(back).records) ==
                  sorted(read_zyk(dir / frame_name("in", frame, "zyk")).records));
    }

    // Frames at once: the damaged frame is still named and never written, and no
    // temporary file is left behind.
    const std::string many = (dir / (std::string("many.####.") + format)).string();
    const tool_result parallel = zykconvert_run(dir, {"--jobs", "2", input, many});
    EXPECT_EQ(parallel.status, 1);
    EXPECT_NE(parallel.err.find(damaged.string() + ": "), std::string::npos) << parallel.err;
    EXPECT_NE(parallel.err.find(" (frame 4)\n"), std::string::npos) << parallel.err;
    const std::vector<std::string> written = names_starting(dir, "many.");
    EXPECT_LT(written.size(), 6u);
    EXPECT_EQ(std::count(written.begin(), written.end(), frame_name("many", 4, format)), 0);
    EXPECT_TRUE(no_temporary_files(dir));
  }
}

TEST(ZykconvertSequence, FramesLimitsAndGaps) {
  const fs::path dir = scratch_dir();
  const std::string input = write_frames(dir, 1, 6);
  fs::remove(dir / frame_name("in", 3, "zyk"));

  tool_result r = zykconvert_run(dir, {"--frames", "4:6:2", input, (dir / "a.####.zyk").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names_starting(dir, "a."), (std::vector<std::string>{"a.0004.zyk", "a.0006.zyk"}));
  EXPECT_EQ(read_zyk(dir / "a.0006.zyk").records.size(), 110u);

  // A gap inside the range stops the run before any frame is written.
  const std::string missing = (dir / frame_name("in", 3, "zyk")).string();
  const std::string b = (dir / (has_vdb ? "b.####.vdb" : "b.####.ply")).string();
  r = zykconvert_run(dir, {input, b});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "zykconvert: " + missing + ": frame 3 of the sequence " + input + " is missing\n");
  EXPECT_TRUE(names_starting(dir, "b.").empty());

  r = zykconvert_run(dir, {"--frames=1:2", input, b});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names_starting(dir, "b.").size(), 2u);

  const std::string none = (dir / "none.####.zyk").string();
  r = zykconvert_run(dir, {none, (dir / "c.####.ply").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "zykconvert: " + none +
                ": no frame of this sequence exists (the name was taken as a frame pattern)\n");
}

TEST(ZykconvertSequence, UsageErrors) {
  const fs::path dir = scratch_dir();
  const std::string input = write_frames(dir, 1, 2);
  const std::string one = (dir / frame_name("in", 1, "zyk")).string();
  struct usage_case {
    std::vector<std::string> args;
    std::string message;
  };
  const usage_case table[] = {
      {{input, (dir / "out.vdb").string()},
       "INPUT names a sequence; OUTPUT must name one too (a run of # or %04d)"},
      {{"--jobs", "2", one, (dir / "out.vdb").string()}, "--jobs goes with a sequence"},
      {{"--frames", "1:2", one, (dir / "out.vdb").string()}, "--frames goes with a sequence"},
      {{"--frames", "2:1", input, (dir / "out.####.vdb").string()},
       "--frames: '2:1' needs A <= B and STEP >= 1"},
      {{"--jobs", "x", input, (dir / "out.####.vdb").string()},
       "--jobs needs a whole number from 0 to 4096, not \"x\""},
  };
  for (const usage_case& c : table) {
    SCOPED_TRACE(c.message);
    const tool_result r = zykconvert_run(dir, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zykconvert: " + c.message + "\nTry 'zykconvert --help'.\n");
  }
  EXPECT_TRUE(names_starting(dir, "out.").empty());
}

#if !defined(_WIN32)
// Only a regular file is a frame or an input: a FIFO beside the frames is no frame, and one in
// the --frames range or named as the input is refused before anything is written.
TEST(ZykconvertSequence, AFifoIsNoFrameAndNoInputAndNothingWaitsOnIt) {
  const fs::path dir = scratch_dir();
  const std::string input = write_frames(dir, 1, 3);
  const std::string fifo = (dir / frame_name("in", 4, "zyk")).string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string single = (dir / "single.zyk").string();
  ASSERT_EQ(mkfifo(single.c_str(), 0600), 0);

  tool_result r = zykconvert_bounded(dir, {"--jobs", "2", input, (dir / "out.####.ply").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names_starting(dir, "out."),
            (std::vector<std::string>{"out.0001.ply", "out.0002.ply", "out.0003.ply"}));

  r = zykconvert_bounded(dir, {"--frames", "1:4", input, (dir / "ranged.####.ply").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykconvert: " + fifo + ": not a regular file (frame 4)\n");
  EXPECT_TRUE(names_starting(dir, "ranged.").empty());

  r = zykconvert_bounded(dir, {single, (dir / "single.ply").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykconvert: " + single + ": not a regular file\n");
  EXPECT_FALSE(fs::exists(dir / "single.ply"));
  EXPECT_TRUE(no_temporary_files(dir));
}
#endif

// A name is a pattern only where it can be one: an input that exists as a file under a name
// with a field is that file, and the output of one file is one file, whatever its name.
TEST(ZykconvertSequence, ANameWithAFieldIsAFileUnlessItNamesFramesOfASequence) {
  const fs::path dir = scratch_dir();
  const fs::path odd = dir / "a#b.zyk";
  write_export_file(odd, frame_particles(2));
  tool_result r = zykconvert_run(dir, {odd.string(), (dir / "ab.ply").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "ab.ply"));

  const std::string one = (dir / "one.zyk").string();
  write_export_file(one, frame_particles(1));
  for (const char* name : {"out#1.ply", "out.####.ply", "out.%04d.zyk"}) {
    SCOPED_TRACE(name);
    r = zykconvert_run(dir, {one, (dir / name).string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / name));
  }

  const std::string none = (dir / "c#d.zyk").string();
  r = zykconvert_run(dir, {none, (dir / "cd.#.ply").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykconvert: " + none +
                       ": no frame of this sequence exists (the name was taken as a frame "
                       "pattern)\n");
}

// An output of the run that is any input frame of it (by name or by a hard link), not only
// its own, would replace a frame before it is read: the run is refused before its first frame.
TEST(ZykconvertSequence, AnOutputThatIsAnyInputOfTheRunIsRefusedBeforeTheFirstFrame) {
  const fs::path dir = scratch_dir();
  const std::string input = write_frames(dir, 1, 2);
  write_frames(dir, 10001, 10001);
  const fs::path frame_10001 = dir / "in.10001.zyk";
  const bytes before = read_file(frame_10001);
  tool_result r =
      zykconvert_run(dir, {"--frames", "1:10001:10000", input, (dir / "in.1####.zyk").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykconvert: " + frame_10001.string() + ": the output of frame 1 is the input " +
                       frame_10001.string() + " (frame 10001); choose another output\n");
  EXPECT_EQ(read_file(frame_10001), before);

  const fs::path out = dir / "out";
  fs::create_directory(out);
  fs::create_hard_link(dir / "in.0001.zyk", out / "o.0002.zyk");
  r = zykconvert_run(dir, {"--frames", "1:2", input, (out / "o.####.zyk").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykconvert: " + (out / "o.0002.zyk").string() +
                       ": the output of frame 2 is the input " + (dir / "in.0001.zyk").string() +
                       " (frame 1); choose another output\n");
  EXPECT_EQ(names_starting(out, "o."), std::vector<std::string>{"o.0002.zyk"});
  EXPECT_TRUE(no_temporary_files(dir));
}
