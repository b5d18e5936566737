// Frame sequences: how a pattern names its frames, which files on disk are frames, and the
// frames a `--frames` limit selects, with the messages for a gap or an empty sequence.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/frame_sequence.hpp"
#include "common/named_input.hpp"
#include "common/option_parser.hpp"
#include "common/regular_input.hpp"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using zykcommon::frame_pattern;
using zykcommon::frame_range;
using frames = std::vector<std::int64_t>;

namespace {

constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();

// Gives a test an empty folder of its own. What an earlier run left under the same name is removed
// first, because a leftover file would count as a frame; two tests that share a name would delete
// each other's files. ZYK_TEST_TMP, when set, replaces the system's temporary folder as the root.
fs::path scratch(const std::string& name) {
  const char* root = std::getenv("ZYK_TEST_TMP");
  fs::path dir =
      fs::path(root ? root : fs::temp_directory_path().string()) / "frame_sequence" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement and is
// on disk before the next one runs. The parent folder must exist already, since ofstream creates
// none.
void touch(const fs::path& path) {
  std::ofstream(path) << "x";
}

// The message of the sequence_error that `f` throws; "" when it throws none.
template <class F>
std::string sequence_message(F f) {
  // Only sequence_error is caught, so another exception type escapes and fails the test: a
  // comparison with this result checks the type as well as the text.
  try {
    f();
  } catch (const zykcommon::sequence_error& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(FramePattern, NamesEachFrameByTheLastFieldOfTheFileName) {
  struct naming {
    const char* pattern;
    std::int64_t frame;
    const char* path;
  };
  // In "####" the sign takes one of the four places: -12 leaves three for digits and gives "-012",
  // while -1234 needs five and is written in full. The two 64-bit limits check that the lowest
  // value, whose magnitude does not fit in int64_t, is formatted too.
  const naming table[] = {
      {"out.####.zyk", 1, "out.0001.zyk"},
      {"out.####.zyk", 0, "out.0000.zyk"},
      {"out.####.zyk", -1, "out.-001.zyk"},  // the sign counts in the width
      {"out.####.zyk", -12, "out.-012.zyk"},
      {"out.####.zyk", -1234, "out.-1234.zyk"},  // wider than the run: never cut
      {"out.####.zyk", 12345, "out.12345.zyk"},
      {"out.#.zyk", 7, "out.7.zyk"},  // a run of one #
      {"out.#.zyk", 42, "out.42.zyk"},
      {"out.#.zyk", -3, "out.-3.zyk"},
      {"out.%04d.zyk", 12, "out.0012.zyk"},
      {"out.%04d.zyk", -5, "out.-005.zyk"},
      {"out.%d.zyk", 12, "out.12.zyk"},
      {"out.%d.zyk", -5, "out.-5.zyk"},
      {"100%%.##.zyk", 3, "100%.03.zyk"},             // %% is a literal %
      {"a##.b###.zyk", 4, "a##.b004.zyk"},            // the last run is the field
      {"a%02d.####.zyk", 4, "a%02d.0004.zyk"},        // an earlier field stays text
      {"take##/out.##.zyk", 5, "take##/out.05.zyk"},  // the folder is taken as it is
      {"out.%4d.###.zyk", 9, "out.%4d.009.zyk"},      // %4d (no 0) is no field
      {"out.####.zyk", int64_min, "out.-9223372036854775808.zyk"},
      {"out.####.zyk", int64_max, "out.9223372036854775807.zyk"},
  };
  for (const naming& row : table) {
    SCOPED_TRACE(row.pattern);
    // names_sequence and the constructor must agree on what a field is: named_input asks the first
    // and then constructs the pattern without catching invalid_argument.
    EXPECT_TRUE(frame_pattern::names_sequence(row.pattern));
    EXPECT_EQ(frame_pattern(row.pattern).path(row.frame), row.path);
  }
}

TEST(FramePattern, NamesWithoutAFieldAreNoSequence) {
  // Near misses: "%0d" has the zero but no width, "%%d" is a literal percent sign followed by a d,
  // "out%" ends before any conversion, and the run in "take##/" belongs to the folder.
  for (const char* text :
       {"out.zyk", "out.%4d.zyk", "out.%0d.zyk", "out.%%d.zyk", "out%", "take##/out.zyk", ""}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(frame_pattern::names_sequence(text));
    // The braces matter: as a statement, frame_pattern(text) would declare a variable called text
    // instead of constructing a pattern from it.
    EXPECT_THROW(frame_pattern{text}, std::invalid_argument);
  }
}

TEST(FramePattern, AFileIsAFrameOnlyWhenItsNumberFormatsBackToItsName) {
  struct match {
    const char* pattern;
    const char* file_name;
    std::optional<std::int64_t> frame;
  };
  // Formatting the number back leaves one name for each frame. "out.01.zyk" would read as 1, but 1
  // is written "0001" here, so the name is refused; otherwise it and "out.0001.zyk" would both
  // stand for frame 1.
  const match table[] = {
      {"out.####.zyk", "out.0001.zyk", 1},
      {"out.####.zyk", "out.-001.zyk", -1},
      {"out.####.zyk", "out.12345.zyk", 12345},
      {"out.####.zyk", "out.01.zyk", std::nullopt},     // too short for the run
      {"out.####.zyk", "out.00001.zyk", std::nullopt},  // too long
      {"out.####.zyk", "out.-0001.zyk", std::nullopt},
      {"out.####.zyk", "out.+001.zyk", std::nullopt},
      {"out.####.zyk", "out.-000.zyk", std::nullopt},  // -0 formats as 0000
      {"out.####.zyk", "out.00a1.zyk", std::nullopt},
      {"out.####.zyk", "out..zyk", std::nullopt},
      {"out.####.zyk", "out.0001.zyk.tmp", std::nullopt},
      {"out.####.zyk", "out.99999999999999999999.zyk", std::nullopt},  // past 64 bits
      {"out.#.zyk", "out.7.zyk", 7},
      {"out.#.zyk", "out.07.zyk", std::nullopt},
      {"out.%d.zyk", "out.120.zyk", 120},
      {"100%%.##.zyk", "100%.03.zyk", 3},
  };
  for (const match& row : table) {
    SCOPED_TRACE(std::string(row.pattern) + " " + row.file_name);
    EXPECT_EQ(frame_pattern(row.pattern).frame_of(row.file_name), row.frame);
  }
}

TEST(FrameRange, ReadsAToBWithAnOptionalStep) {
  struct reading {
    const char* text;
    std::int64_t first, last, step;
  };
  const reading table[] = {
      {"1:48", 1, 48, 1}, {"1:48:2", 1, 48, 2}, {"-5:-1", -5, -1, 1}, {"7:7", 7, 7, 1}};
  for (const reading& row : table) {
    SCOPED_TRACE(row.text);
    const frame_range range = zykcommon::parse_frame_range(row.text);
    EXPECT_EQ(range.first, row.first);
    EXPECT_EQ(range.last, row.last);
    EXPECT_EQ(range.step, row.step);
  }
  // Refused texts: an empty or missing part, a fourth part, something other than digits, a plus
  // sign or a blank, A above B, a step below 1, and a number past 64 bits.
  for (const char* text : {"", "1", "1:", ":5", "1:5:", "1:5:1:1", "a:b", "1.5:3", "+1:3", " 1:3",
                           "5:1", "1:5:0", "1:5:-1", "1:99999999999999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(zykcommon::parse_frame_range(text), zykcommon::usage_error);
  }
  // EXPECT_THROW sees only the type, so the wording is checked by hand; ADD_FAILURE reports the
  // case where nothing is thrown. The "--frames" prefix comes from the default of the option
  // parameter.
  try {
    zykcommon::parse_frame_range("5:1");
    ADD_FAILURE();
  } catch (const zykcommon::usage_error& e) {
    EXPECT_STREQ(e.what(), "--frames: '5:1' needs A <= B and STEP >= 1");
  }
}

TEST(SelectFrames, TheRangeOnDiskOrTheLimitAndEveryFrameInItMustExist) {
  const frame_pattern pattern("seq/out.####.zyk");
  struct selection {
    frames on_disk;
    std::optional<frame_range> range;
    frames selected;  // empty: an error
    const char* message;
  };
  // Frames are checked in order and the first gap is the one reported: 2 to 5 over {1, 2, 3}
  // passes 2 and 3 and names 4, not 5. The row spanning all of int64_t must fail on its first
  // frame; building the whole range beforehand would never finish, and last - first does not fit
  // in 64 signed bits.
  const selection table[] = {
      {{1, 2, 3}, std::nullopt, {1, 2, 3}, ""},
      {{-2, -1, 0, 1}, std::nullopt, {-2, -1, 0, 1}, ""},
      {{1, 2, 3, 4, 5}, frame_range{2, 4, 1}, {2, 3, 4}, ""},
      {{1, 2, 3, 4, 5}, frame_range{1, 5, 2}, {1, 3, 5}, ""},
      {{1, 3, 5}, frame_range{1, 6, 2}, {1, 3, 5}, ""},  // the step skips 2 and 4
      {{1, 2, 4}, frame_range{1, 2, 1}, {1, 2}, ""},     // the gap lies outside the limit
      {{1, 2, 4},
       std::nullopt,
       {},
       "seq/out.0003.zyk: frame 3 of the sequence seq/out.####.zyk is missing"},
      {{1, 2, 3},
       frame_range{2, 5, 1},
       {},
       "seq/out.0004.zyk: frame 4 of the sequence seq/out.####.zyk is missing"},
      {{1, 2, 3},
       frame_range{-1, 2, 1},
       {},
       "seq/out.-001.zyk: frame -1 of the sequence seq/out.####.zyk is missing"},
      {{1, 2, 3},
       frame_range{int64_min, int64_max, 1},
       {},
       "seq/out.-9223372036854775808.zyk: frame -9223372036854775808 of the sequence "
       "seq/out.####.zyk is missing"},
      {{},
       std::nullopt,
       {},
       "seq/out.####.zyk: no frame of this sequence exists (the name was taken as a frame "
       "pattern)"},
      {{},
       frame_range{1, 3, 1},
       {},
       "seq/out.####.zyk: no frame of this sequence exists (the name was taken as a frame "
       "pattern)"},
  };
  for (const selection& row : table) {
    SCOPED_TRACE(row.message);
    // An empty selection can mark an error row because no success is empty: with A <= B, a range
    // that succeeds holds at least A.
    if (!row.selected.empty()) {
      EXPECT_EQ(zykcommon::select_frames(pattern, row.on_disk, row.range), row.selected);
      continue;
    }
    try {
      zykcommon::select_frames(pattern, row.on_disk, row.range);
      ADD_FAILURE() << "no error";
    } catch (const zykcommon::sequence_error& e) {
      EXPECT_EQ(std::string(e.what()), row.message);
    }
  }
}

TEST(SelectFrames, ARangeAtTheEndOf64BitsStopsThere) {
  const frame_pattern pattern("out.#.zyk");
  // From int64_max - 1 a step of 5 would pass the top of int64_t, and signed overflow is
  // undefined, so the distance left has to be compared before the step is added. The second case
  // ends exactly on int64_max, where a loop waiting for frame > last would never stop.
  EXPECT_EQ(zykcommon::select_frames(pattern, {int64_max - 1, int64_max},
                                     frame_range{int64_max - 1, int64_max, 5}),
            frames{int64_max - 1});
  EXPECT_EQ(zykcommon::select_frames(pattern, {int64_max - 1, int64_max}, std::nullopt),
            frames({int64_max - 1, int64_max}));
}

TEST(FramesOnDisk, TheMatchingFilesOfTheFolderInFrameOrder) {
  const fs::path dir = scratch("on_disk");
  // The files are not created in frame order and a folder listing promises none, so the order of
  // the result must come from frames_on_disk itself. The last four names each miss the pattern in
  // one way: too few digits, an extra suffix, another stem, another extension.
  for (const char* name : {"out.0010.zyk", "out.0002.zyk", "out.-003.zyk", "out.12345.zyk",
                           "out.01.zyk", "out.0004.zyk.tmp", "other.0005.zyk", "out.0006.ply"}) {
    touch(dir / name);
  }
  fs::create_directory(dir / "out.0007.zyk");  // a folder is no frame
  const frame_pattern pattern((dir / "out.####.zyk").string());
  // The parentheses keep the list together: the preprocessor would split a bare braced list into
  // macro arguments at its commas.
  EXPECT_EQ(pattern.frames_on_disk(), frames({-3, 2, 10, 12345}));
  EXPECT_EQ(frame_pattern((dir / "out.%04d.ply").string()).frames_on_disk(), frames{6});

  // Without a limit the sequence runs from -3 to 12345, so the first number after the lowest
  // frame, -2, is already a gap.
  const std::string missing = (dir / "out.-002.zyk").string();
  try {
    zykcommon::sequence_frames(pattern, std::nullopt);
    ADD_FAILURE() << "no error";
  } catch (const zykcommon::sequence_error& e) {
    EXPECT_EQ(e.path(), missing);
    EXPECT_EQ(std::string(e.what()),
              missing + ": frame -2 of the sequence " + pattern.text() + " is missing");
  }
  // A step of 8 goes from 2 straight to 10, so the gaps between them, the folder at 7 included, do
  // not matter.
  EXPECT_EQ(zykcommon::sequence_frames(pattern, frame_range{2, 10, 8}), frames({2, 10}));
}

TEST(FramesOnDisk, AFolderThatDoesNotExistHoldsNoFrame) {
  const fs::path dir = scratch("absent");
  // scratch creates only the outer folder; "nowhere" is left out on purpose. Such a folder counts
  // as empty instead of unreadable, which is why the next checks expect sequence_error and not a
  // plain runtime_error.
  const frame_pattern pattern((dir / "nowhere" / "out.####.zyk").string());
  EXPECT_TRUE(pattern.frames_on_disk().empty());
  EXPECT_THROW(zykcommon::sequence_frames(pattern, std::nullopt), zykcommon::sequence_error);
}

#if !defined(_WIN32)
// A FIFO opened to be read blocks until a writer comes: only regular files are frames, and one
// of another kind inside the range is named as such.
TEST(FramesOnDisk, OnlyRegularFilesAreFramesAndAnotherKindInTheRangeIsNamed) {
  const fs::path dir = scratch("kinds");
  for (const char* name : {"a.0001.zyk", "a.0002.zyk", "a.0003.zyk"}) touch(dir / name);
  // ASSERT, because the rest of the test relies on the FIFO: without it frame 4 would be reported
  // as missing and the later comparisons would fail for a misleading reason.
  ASSERT_EQ(mkfifo((dir / "a.0004.zyk").c_str(), 0600), 0);
  fs::create_directory(dir / "a.0005.zyk");
  fs::create_symlink(dir / "a.0001.zyk", dir / "a.0006.zyk");  // a link to a file is a frame
  fs::create_symlink(dir / "nowhere", dir / "a.0007.zyk");     // a dangling one is missing
  const frame_pattern pattern((dir / "a.####.zyk").string());
  // Links are judged by their target: 6 leads to a regular file and stays, 7 leads nowhere and
  // drops out with the FIFO at 4 and the folder at 5.
  EXPECT_EQ(pattern.frames_on_disk(), frames({1, 2, 3, 6}));

  struct in_range {
    frame_range range;
    std::string message;
  };
  const std::string fifo = (dir / "a.0004.zyk").string();
  const std::string folder = (dir / "a.0005.zyk").string();
  const std::string dangling = (dir / "a.0007.zyk").string();
  // The message depends on what is found under the absent frame's name. Range 5 to 6 stops at the
  // folder before reaching 6; range 6 to 7 accepts 6, then finds nothing behind the link at 7 and
  // calls it missing.
  const in_range table[] = {
      {{1, 4, 1}, fifo + ": not a regular file (frame 4)"},
      {{5, 6, 1}, folder + ": not a regular file (frame 5)"},
      {{6, 7, 1}, dangling + ": frame 7 of the sequence " + pattern.text() + " is missing"},
  };
  for (const in_range& row : table) {
    SCOPED_TRACE(row.message);
    EXPECT_EQ(sequence_message([&] { zykcommon::sequence_frames(pattern, row.range); }),
              row.message);
  }
  // Without a limit the sequence is 1 to 3 and 6, and frame 4 is the first gap.
  EXPECT_EQ(sequence_message([&] { zykcommon::sequence_frames(pattern, std::nullopt); }),
            fifo + ": not a regular file (frame 4)");
  // Entries of another kind outside the limit do no harm: 4 and 5 are not looked for here.
  EXPECT_EQ(zykcommon::sequence_frames(pattern, frame_range{1, 3, 1}), frames({1, 2, 3}));
}

TEST(RegularInput, AnInputThatExistsAsAnotherKindOfFileIsRefusedBeforeAnyOpen) {
  const fs::path dir = scratch("regular_input");
  touch(dir / "file.zyk");
  ASSERT_EQ(mkfifo((dir / "fifo.zyk").c_str(), 0600), 0);
  fs::create_symlink(dir / "file.zyk", dir / "link.zyk");
  // "absent.zyk" belongs with the accepted names, since reporting a file that does not exist is
  // left to whoever opens it.
  for (const char* name : {"file.zyk", "link.zyk", "absent.zyk"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(zykcommon::exists_but_not_regular((dir / name).string()));
    EXPECT_NO_THROW(zykcommon::require_regular_input((dir / name).string()));
  }
  // The check must work from the file's status alone: opening the FIFO to read it, with no writer,
  // would hang this test instead of failing it. The scratch folder itself serves as the folder
  // case.
  for (const fs::path& other : {dir / "fifo.zyk", dir}) {
    SCOPED_TRACE(other.string());
    try {
      zykcommon::require_regular_input(other.string());
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), other.string() + ": not a regular file");
    }
  }
}
#endif

// Whether a name is one file or a sequence depends on the disk: a name with a frame field is
// a file when it exists as a regular file and no frame of it does.
TEST(NamedInput, AFileUnderANameWithAFieldIsThatFileUnlessFramesOfItExist) {
  const fs::path dir = scratch("named_input");
  touch(dir / "a#b.zyk");     // written by a tool under that very name
  touch(dir / "both.#.zyk");  // a file, and frames of it as a pattern
  touch(dir / "both.1.zyk");
  touch(dir / "seq.0001.zyk");
  fs::create_directory(dir / "folder#.zyk");  // not a regular file: no file, no frame
  struct decision {
    const char* name;
    bool sequence;
    frames frames_of;  // of a sequence; empty: none exists
  };
  // "both.#.zyk" exists as a file, yet "both.1.zyk" makes it a sequence, and the file itself is no
  // frame because "#" is not a number. "folder#.zyk" has no frames either, but a folder is not a
  // regular file, so the name stays a sequence.
  const decision table[] = {
      {"a#b.zyk", false, {}},      {"plain.zyk", false, {}},    {"both.#.zyk", true, {1}},
      {"seq.####.zyk", true, {1}}, {"none.####.zyk", true, {}}, {"folder#.zyk", true, {}},
  };
  for (const decision& row : table) {
    SCOPED_TRACE(row.name);
    const std::string name = (dir / row.name).string();
    const zykcommon::named_input input(name);
    EXPECT_EQ(input.name(), name);
    // ASSERT, because pattern() and frames() dereference the optional pattern, which is empty when
    // the name was taken as a file.
    ASSERT_EQ(input.is_sequence(), row.sequence);
    if (!row.sequence) continue;
    EXPECT_EQ(input.pattern().text(), name);
    if (!row.frames_of.empty()) {
      EXPECT_EQ(input.frames(std::nullopt), row.frames_of);
      continue;
    }
    EXPECT_EQ(sequence_message([&] { input.frames(std::nullopt); }),
              name + ": no frame of this sequence exists (the name was taken as a frame pattern)");
  }
}
