// zykinfo on a sequence of frames (out.####.zyk): the summary, --check, --stats and the
// --frames limits, on a few small frames.
#include <zykio/zyk_ofstream.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "zykio/tests/zyk_export_record.hpp"
#include "zykio/tests/zyk_file_support.hpp"
#include "zykio/tests/zyk_read_test_support.hpp"

#include "zykinfo_run.hpp"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

using zyk_test::export_table;
using zyk_test::run_zykinfo;

// Frame F holds F particles whose values depend on the frame and the particle.
std::vector<zyk_test::export_record> frame_particles(int frame) {
  // The frame number is also the particle count, so totals follow by addition: frames 1 to 5 hold
  // 1+2+3+4+5 = 15 particles and frames 2 to 4 hold 9. The expected texts in the tests rest on
  // these sums.
  std::vector<zyk_test::export_record> records(static_cast<std::size_t>(frame));
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Frame 3 gives 3, 3.25 and 3.5. Steps of a quarter at this size are exact in float32 and also
    // in float16, the type of the Velocity channel that takes x as its third component.
    const float x = static_cast<float>(frame) + 0.25f * static_cast<float>(i);
    // The density is the same throughout a frame, and the last field starts again at 0 in each
    // frame, so its values repeat across a sequence.
    records[i] = {{x, -x, 1}, {0.5f, 0, 1}, {1, 2, x}, 0.5 * frame, static_cast<std::uint16_t>(i)};
  }
  return records;
}

// seq/out.0001.zyk .. seq/out.0005.zyk; the pattern.
std::string write_sequence(const fs::path& dir, int first = 1, int last = 5) {
  // A directory that already exists is no error here.
  fs::create_directories(dir / "seq");
  for (int frame = first; frame <= last; ++frame) {
    char name[32];
    // The name has to match the one frame_path builds, since the tests damage, replace and measure
    // these files through that function. Any int fits in the 32 bytes.
    std::snprintf(name, sizeof name, "out.%04d.zyk", frame);
    zyk_test::write_export_file(dir / "seq" / name, frame_particles(frame));
  }
  // The tests compare output against this string as it stands, because zykinfo repeats the pattern
  // the way it was given on the command line.
  return (dir / "seq" / "out.####.zyk").string();
}

// Only builds the name and never looks at the disk, so it also serves for frames that are absent,
// such as frame 6 of a sequence that ends at 5.
std::string frame_path(const fs::path& dir, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "out.%04d.zyk", frame);
  return (dir / "seq" / name).string();
}

// A byte after the end of the body: a frame that opens but fails its check.
void damage(const std::string& path) {
  zyk_test::bytes file = zyk_test::read_file(path);
  // The bytes before it stay as they were, so the failure to expect is the one about data after
  // the compressed body.
  file.push_back(0);
  zyk_test::write_file(path, file);
}

// Both ends count. fs::file_size throws when a frame is absent, so the whole range must exist.
// Sizes are read from the disk because the body is compressed and its length can't be told from
// the particle count.
std::uintmax_t total_size(const fs::path& dir, int first, int last) {
  std::uintmax_t size = 0;
  for (int frame = first; frame <= last; ++frame) size += fs::file_size(frame_path(dir, frame));
  return size;
}

}  // namespace

TEST(ZykinfoSequence, SummaryGivesTheRangeCountsSizeAndTheOneTable) {
  const fs::path dir = zyk_test::scratch_dir();
  const std::string pattern = write_sequence(dir);
  zyk_test::tool_result r = run_zykinfo(dir, {pattern});
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole output is compared, so this also pins that the channel table appears once for five
  // files and not once per frame.
  EXPECT_EQ(r.out, pattern + "\n" +
                       "  frames               1 to 5 (5 files)\n"
                       "  particles per frame  1 to 5\n"
                       "  total size           " +
                       std::to_string(total_size(dir, 1, 5)) +
                       " bytes\n"
                       "  channels             5\n" +
                       export_table);

  // %04d names the same frames; --frames with a step picks every other one.
  const std::string printf_pattern = (dir / "seq" / "out.%04d.zyk").string();
  // 1:5:2 picks frames 1, 3 and 5. The particle range still reads 1 to 5, as both end frames are
  // among them; the file count and the total size are what show that 2 and 4 were left out.
  r = run_zykinfo(dir, {"--frames", "1:5:2", printf_pattern});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, printf_pattern + "\n" +
                       "  frames               1 to 5, step 2 (3 files)\n"
                       "  particles per frame  1 to 5\n"
                       "  total size           " +
                       std::to_string(fs::file_size(frame_path(dir, 1)) +
                                      fs::file_size(frame_path(dir, 3)) +
                                      fs::file_size(frame_path(dir, 5))) +
                       " bytes\n"
                       "  channels             5\n" +
                       export_table);
}

TEST(ZykinfoSequence, SummarySaysWhichFramesHaveAnotherTable) {
  const fs::path dir = zyk_test::scratch_dir();
  const std::string pattern = write_sequence(dir);
  // Replaces two neighbouring frames with files of one channel and one particle each. Being
  // neighbours, they are reported as the run "3 to 4". The counts become 1, 2, 1, 1, 5, so the
  // range checked at the end is still 1 to 5.
  for (int frame : {3, 4}) {
    float position[3] = {1, 2, 3};
    zykio::zyk_ofstream out;
    out.bind("Position", position, 3, zykio::data_types::float32);
    out.open(frame_path(dir, frame));
    out.write_next_particle();
    // zykinfo runs as a separate process and sees only what has reached the file, so the writer is
    // closed before the run.
    out.close();
  }
  const zyk_test::tool_result r = run_zykinfo(dir, {pattern});
  // Differing tables are something the summary reports, not a failure; --stats, by contrast,
  // refuses such a sequence with status 1.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  channels             not the same in every frame: frames 3 to 4 "
                       "differ from frame 1\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Position"), std::string::npos) << "no table when the tables differ";
  EXPECT_NE(r.out.find("  particles per frame  1 to 5\n"), std::string::npos) << r.out;
}

TEST(ZykinfoSequence, CheckNamesEachFailingFrameAndSumsUp) {
  const fs::path dir = zyk_test::scratch_dir();
  const std::string pattern = write_sequence(dir);
  zyk_test::tool_result r = run_zykinfo(dir, {"--check", pattern});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, pattern + ": ok (5 frames, 15 particles)\n");
  EXPECT_EQ(r.err, "");

  damage(frame_path(dir, 2));
  damage(frame_path(dir, 4));
  // Frames 1, 3 and 5 are still sound, so the run has to go on past frame 2 to find frame 4. The
  // failures go to stderr in frame order, the one-line verdict to stdout.
  r = run_zykinfo(dir, {"--check", pattern});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykinfo: " + frame_path(dir, 2) +
                       ": data after the end of the compressed body (frame 2)\n"
                       "zykinfo: " +
                       frame_path(dir, 4) +
                       ": data after the end of the compressed body (frame 4)\n");
  EXPECT_EQ(r.out, pattern + ": 2 of 5 frames failed (frames 2, 4)\n");

  // A later file on the same command line is still checked.
  r = run_zykinfo(dir, {"--check", "--frames", "3:5:2", pattern, frame_path(dir, 1)});
  // The step skips the damaged frames 2 and 4, leaving 3+5 = 8 particles and status 0. --frames
  // limits the pattern and is accepted although a plain file follows it; that file's line gives no
  // frame count.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, pattern + ": ok (2 frames, 8 particles)\n" + frame_path(dir, 1) +
                       ": ok (1 particles)\n");
}

TEST(ZykinfoSequence, StatsOfTheSequenceAreThoseOfAllItsRecordsInOneFile) {
  const fs::path dir = zyk_test::scratch_dir();
  const std::string pattern = write_sequence(dir);
  std::vector<zyk_test::export_record> all;
  for (int frame = 2; frame <= 4; ++frame) {
    // frame_particles is deterministic, so calling it again yields the very records write_sequence
    // stored, here in frame order.
    const std::vector<zyk_test::export_record> records = frame_particles(frame);
    all.insert(all.end(), records.begin(), records.end());
  }
  // Lies beside seq, not in it, so it can't be taken for one of the frames.
  const fs::path joined = zyk_test::write_export_file(dir / "joined.zyk", all);

  const zyk_test::tool_result whole = run_zykinfo(dir, {"--stats", joined.string()});
  const zyk_test::tool_result r = run_zykinfo(dir, {"--stats", "--frames=2:4", pattern});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(whole.status, 0) << whole.err;
  // The first line names the input and differs between the two runs; everything after it must be
  // equal.
  const std::string table = whole.out.substr(whole.out.find('\n') + 1);
  EXPECT_EQ(r.out, pattern + ": 3 frames (2 to 4), 9 particles\n" + table);
  // Guards the comparison above, which two empty tables would also pass.
  EXPECT_NE(table.find("Position.x"), std::string::npos) << table;

  // Frames of different tables have no one table of statistics.
  float position[3] = {1, 2, 3};
  zykio::zyk_ofstream out;
  out.bind("Position", position, 3, zykio::data_types::float32);
  // Overwrites the last frame only after the comparison is done. The next run has no --frames, so
  // it reaches frame 5 and measures its table against that of frame 1.
  out.open(frame_path(dir, 5));
  out.write_next_particle();
  out.close();
  const zyk_test::tool_result mixed = run_zykinfo(dir, {"--stats", pattern});
  EXPECT_EQ(mixed.status, 1);
  EXPECT_EQ(mixed.err, "zykinfo: " + frame_path(dir, 5) +
                           ": the channel table differs from frame 1's (frame 5); --stats of a "
                           "sequence needs one table in every frame\n");
}

TEST(ZykinfoSequence, GapsAndEmptySequencesAreErrorsThatNameTheFrame) {
  const fs::path dir = zyk_test::scratch_dir();
  const std::string pattern = write_sequence(dir);
  // Frame 3 lies between frames that exist, so it counts as a gap in the sequence.
  fs::remove(frame_path(dir, 3));
  // Only the status and stderr are compared; stdout is left unchecked, so the rows with status 0
  // merely show that the gap did no harm.
  struct run_case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string missing3 = frame_path(dir, 3);
  const std::string nothing = (dir / "seq" / "none.####.zyk").string();
  // Status 1 goes with files that are missing, status 2 with a command line that makes no sense,
  // and then the hint about --help follows. 4:6 finds frames 4 and 5 and fails at 6, while 2:4:2
  // reads 2 and 4 and steps over the gap at 3.
  const run_case table[] = {
      {{pattern},
       1,
       "zykinfo: " + missing3 + ": frame 3 of the sequence " + pattern + " is missing\n"},
      {{"--check", pattern},
       1,
       "zykinfo: " + missing3 + ": frame 3 of the sequence " + pattern + " is missing\n"},
      {{"--stats", "--frames", "4:6", pattern},
       1,
       "zykinfo: " + frame_path(dir, 6) + ": frame 6 of the sequence " + pattern + " is missing\n"},
      {{"--check", "--frames", "1:2", pattern}, 0, ""},  // the gap lies outside the limit
      {{"--check", "--frames", "2:4:2", pattern}, 0, ""},
      {{nothing},
       1,
       "zykinfo: " + nothing +
           ": no frame of this sequence exists (the name was taken as a frame pattern)\n"},
      {{"--frames", "1:2", frame_path(dir, 1)},
       2,
       "zykinfo: --frames goes with a sequence (a FILE with a run of # or %04d)\n"
       "Try 'zykinfo --help'.\n"},
      {{"--frames", "3:1", pattern},
       2,
       "zykinfo: --frames: '3:1' needs A <= B and STEP >= 1\nTry 'zykinfo --help'.\n"},
      {{"--frames", "1-3", pattern},
       2,
       "zykinfo: --frames: '1-3' is not A:B or A:B:STEP (integers)\nTry 'zykinfo --help'.\n"},
      {{"--dump", pattern}, 2, "zykinfo: --dump reads one file\nTry 'zykinfo --help'.\n"},
  };
  for (const run_case& row : table) {
    // front() and back() need at least one argument in every row.
    SCOPED_TRACE(row.args.front() + " " + row.args.back());
    const zyk_test::tool_result r = run_zykinfo(dir, row.args);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.err, row.err);
  }
}

#if !defined(_WIN32)
// zykinfo under a time bound: a FIFO opened to be read would block it with no end.
zyk_test::tool_result run_zykinfo_bounded(const fs::path& dir,
                                          const std::vector<std::string>& args) {
  std::vector<std::string> argv = {ZYKINFO_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return zyk_test::run_tool_bounded(argv, dir);
}

// Only a regular file is a frame or an input: a FIFO beside the frames is no frame, one in
// the --frames range or named as the input is refused, and no mode waits on it.
TEST(ZykinfoSequence, AFifoIsNoFrameAndNoInputAndNothingWaitsOnIt) {
  const fs::path dir = zyk_test::scratch_dir();
  // Stops at frame 3 to leave the name of frame 4 free for the FIFO; mkfifo fails on a name that
  // exists. The sound frames hold 1+2+3 = 6 particles.
  const std::string pattern = write_sequence(dir, 1, 3);
  const std::string fifo = frame_path(dir, 4);
  // Mode 0600 lets the owner read it, so permissions are not what turns it away. Nothing opens the
  // other end for writing, so a plain blocking open would never return.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string single = (dir / "single.zyk").string();
  ASSERT_EQ(mkfifo(single.c_str(), 0600), 0);
  const std::string not_frame = "zykinfo: " + fifo + ": not a regular file (frame 4)\n";
  const std::string not_file = "zykinfo: " + single + ": not a regular file\n";
  struct run_case {
    std::vector<std::string> args;
    int status;
    std::string out_start;
    std::string err;
  };
  // Without --frames the range ends at 3 and the FIFO is passed over; a limit that includes 4 asks
  // for it by number and gets an error with the frame named. The same refusal for a single input
  // carries no frame number.
  const run_case table[] = {
    {{pattern}, 0, pattern + "\n  frames               1 to 3 (3 files)\n", ""},
    {{"--check", pattern}, 0, pattern + ": ok (3 frames, 6 particles)\n", ""},
    {{"--stats", pattern}, 0, pattern + ": 3 frames (1 to 3), 6 particles\n", ""},
    {{"--frames", "1:4", pattern}, 1, "", not_frame},
    {{"--check", "--frames", "2:4", pattern}, 1, "", not_frame},
    {{"--stats", "--frames", "4:4", pattern}, 1, "", not_frame},
    {{"--html", (dir / "page.html").string(), "--frames", "1:4", pattern}, 1, "", not_frame},
    {{single}, 1, "", not_file},
    {{"--check", single}, 1, "", not_file},
    {{"--stats", single}, 1, "", not_file},
    {{"--dump", single}, 1, "", not_file},
    {{"--html", (dir / "page.html").string(), single}, 1, "", not_file},
#if ZYKINFO_HAS_PREVIEW
    {{"--preview", (dir / "p.png").string(), single}, 1, "", not_file},
#endif
  };
  for (const run_case& row : table) {
    SCOPED_TRACE(row.args.front() + " " + row.args.back());
    const zyk_test::tool_result r = run_zykinfo_bounded(dir, row.args);
    EXPECT_EQ(r.status, row.status);
    // Compares only as much as the row gives, since the summary and --stats print more after it.
    // An empty out_start matches any output.
    EXPECT_EQ(r.out.substr(0, row.out_start.size()), row.out_start);
    EXPECT_EQ(r.err, row.err);
  }
  // Both --html rows name this page, so neither refused run may leave one behind.
  EXPECT_FALSE(fs::exists(dir / "page.html"));
}
#endif

// A file written under a name that holds a frame field ("a#b.zyk") is read as that file when
// no frame of it exists; taken as a pattern, a name that matches nothing says so.
TEST(ZykinfoSequence, AFileNamedWithAFieldIsThatFileWhenNoFrameOfItExists) {
  const fs::path dir = zyk_test::scratch_dir();
  const std::string file = (dir / "a#b.zyk").string();
  zyk_test::write_export_file(file, frame_particles(2));
  struct run_case {
    std::vector<std::string> args;
    int status;
    std::string out_start;
    std::string err;
  };
  // The missing frame count in "ok (2 particles)" shows the name was read as one file. --dump,
  // which refuses a sequence, works for the same reason, and --frames is refused. "c#d.zyk" exists
  // neither as a file nor as a frame.
  const run_case table[] = {
      {{"--check", file}, 0, file + ": ok (2 particles)\n", ""},
      {{"--dump", "--head", "1", file}, 0, "Position.x,", ""},
      {{file}, 0, file + "\n", ""},
      {{"--frames", "1:2", file},
       2,
       "",
       "zykinfo: --frames goes with a sequence (a FILE with a run of # or %04d)\n"
       "Try 'zykinfo --help'.\n"},
      {{(dir / "c#d.zyk").string()},
       1,
       "",
       "zykinfo: " + (dir / "c#d.zyk").string() +
           ": no frame of this sequence exists (the name was taken as a frame pattern)\n"},
  };
  for (const run_case& row : table) {
    SCOPED_TRACE(row.args.front());
    const zyk_test::tool_result r = run_zykinfo(dir, row.args);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.out.substr(0, row.out_start.size()), row.out_start);
    EXPECT_EQ(r.err, row.err);
  }
  // Once a frame of it exists, the name is the pattern again: "a1b.zyk" is frame 1.
  zyk_test::write_export_file(dir / "a1b.zyk", frame_particles(1));
  // "a#b.zyk" itself is still there with 2 particles, so a count of 1 proves that the frame was
  // read and not the file of that name.
  const zyk_test::tool_result r = run_zykinfo(dir, {"--check", file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, file + ": ok (1 frame, 1 particles)\n");
}
