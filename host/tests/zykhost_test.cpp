// zykhost's command line: the exact output and exit status of each kind of run.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// Runs the zykhost program as a child process and compares its standard output, standard error and
// exit status with exact texts. Each test empties a folder of its own, run_zykhost sends the
// child's streams to files there and reads them back after the child has ended, and the tests then
// look at the result and at the files the exporter wrote. Runs in one folder reuse the same two
// stream files, so they go one after another. The environment is declared here because POSIX
// leaves that to the program, and it is handed on to the child.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The status stays -1 if the child could not be started, a value no finished run gives. out stays
// empty when the caller sent standard output to a file of its own.
struct run_result {
  int exit_status = -1;
  std::string out, err;
};

// Reads bytes without newline translation. A file that cannot be opened reads as an empty string,
// so a test that compares two files must also check that they have contents.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// A folder of the test's own, emptied.
fs::path scratch_dir() {
  // The folder is <root>/<suite>/<test>, with the root taken from ZYK_TEST_TMP or else from the
  // system's temporary folder.
  const char* root = std::getenv("ZYK_TEST_TMP");
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path dir = fs::path(root ? root : fs::temp_directory_path().string()) /
                       info->test_suite_name() / info->name();
  // Files left by an earlier run would satisfy the checks that a file exists, or break those that
  // it does not.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

/// Runs zykhost with args; standard output goes to out_file ("" for a file in dir).
run_result run_zykhost(const std::vector<std::string>& args, const fs::path& dir,
                       const std::string& out_file = "") {
  // The streams go to files rather than pipes, so the child cannot block on a full pipe while this
  // process waits for it to end.
  const std::string out_path = out_file.empty() ? (dir / "stdout").string() : out_file;
  const std::string err_path = (dir / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // An empty standard input: a child that reads it gets end of file instead of waiting on a
  // terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Truncation matters because the next run in the same folder writes the same file, and the tail
  // of a longer earlier output would otherwise remain.
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> words = {ZYKHOST};
  words.insert(words.end(), args.begin(), args.end());
  // The pointers lead into the strings of words, so they are taken after the last insertion and
  // words must stay unchanged until the spawn. The list ends with a null pointer, as the call
  // requires.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  run_result result;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, ZYKHOST, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error instead of setting errno. ADD_FAILURE is used because the fatal
  // assertions only work in functions that return void.
  if (spawned != 0) {
    ADD_FAILURE() << "cannot run " << ZYKHOST;
    return result;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives 128 plus the signal number, as shells report it, so signal 11
  // gives 139 and cannot be taken for the statuses 0, 1 and 2 that the tests expect.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (out_file.empty()) result.out = read_text(out_path);
  result.err = read_text(err_path);
  return result;
}

// Follows the messages about a wrong command line. Errors found later, such as a scene that cannot
// be opened or an unknown command, come without it.
const std::string try_help = "Try 'zykhost --help'.\n";
const std::string good = ZYK_GOOD_PLUGIN;

/// What zykhostTest prints for its arguments on a fountain of count particles.
std::string test_lines(const std::string& args, int count) {
  // The plug-in's command puts a bar after each argument, so args includes the last one: "f.95|"
  // stands for the single argument f.95. 989 is the type number the command prints for an
  // nParticle shape.
  return "args: " + args + "\n|nParticle1|nParticleShape1 989 count " + std::to_string(count) +
         "\n";
}

// One run and what it must give. The status is 0 for success, 1 when the plug-in's command failed
// and 2 when zykhost itself refused or could not go on.
struct case_t {
  const char* what;
  std::vector<std::string> args;
  int exit_status;
  std::string out, err;
  bool err_is_line_start = false;  ///< err is the start of standard error's one line
};

TEST(ZykhostTest, EachRunGivesItsExactOutput) {
  const fs::path dir = scratch_dir();
  const std::string scene_path = (dir / "huge.json").string();
  std::ofstream(scene_path) << "{\"nodes\": [\n  {\"name\": \"a\", \"type\": 1e309}]}\n";
  // Holds a newline and an escape byte, which must come out escaped so that the message stays on
  // one line.
  const std::string odd_name = "no\nsuch\x1b[2J.json";
  const std::string fountain_line = "|nParticle1|nParticleShape1 989 count 3\n";
  const std::string two_particles = ZYK_EXAMPLES_DIR "/two_particles.json";

  // In the frame cases the last run of # in the file name is replaced, padded to its width with
  // the sign included: ### at frame -2 gives -02, and a##b# gives a##b-2. A wider number is not
  // cut, so ## at frame 100 gives 100. %% turns into % only in an argument that also has a frame
  // field: a%%b# gives a%b7 while a%%b stays. 95:105:5 runs frames 95, 100 and 105, both ends
  // included.
  const case_t cases[] = {
      {"version", {"--version"}, 0, "zykhost (ZYKExporter) " ZYK_VERSION "\n", ""},
      {"no arguments", {}, 2, "", "zykhost: give --scene or --fountain\n" + try_help},
      {"unknown option, with a value",
       {"--scnee=a.json", "x"},
       2,
       "",
       "zykhost: unknown option --scnee\n" + try_help},
      {"the scene given after the command",
       {"ZYKExporter", "out.zyk", "nParticle1", "--fountain", "10"},
       2,
       "",
       "zykhost: options go before the command: --fountain\n" + try_help},
      {"the scene given after the command, with =",
       {"--plugin", good, "zykhostTest", "--scene=a.json"},
       2,
       "",
       "zykhost: options go before the command: --scene\n" + try_help},
      {"an argument after the command that starts with -- and no scene",
       {"zykhostTest", "--frames", "--plugin"},
       2,
       "",
       "zykhost: give --scene or --fountain\n" + try_help},
      {"an argument like --fountain belongs to the command when the scene came first",
       {"--plugin", good, "--fountain", "3", "zykhostTest", "--fountain"},
       0,
       "args: --fountain|\n" + fountain_line,
       ""},
      {"empty plug-in name",
       {"--plugin", "", "--fountain", "1", "x"},
       2,
       "",
       "zykhost: --plugin expects a file name, not an empty text\n" + try_help},
      {"empty plug-in name after =",
       {"--plugin=", "--fountain=1", "x"},
       2,
       "",
       "zykhost: --plugin expects a file name, not an empty text\n" + try_help},
      {"empty scene name",
       {"--scene=", "x"},
       2,
       "",
       "zykhost: --scene expects a file name, not an empty text\n" + try_help},
      {"missing value", {"--fountain"}, 2, "", "zykhost: --fountain expects a value\n" + try_help},
      {"value for --version",
       {"--version=2"},
       2,
       "",
       "zykhost: --version takes no value\n" + try_help},
      {"two scenes",
       {"--fountain=1", "--scene", "a.json", "x"},
       2,
       "",
       "zykhost: give --plugin at most once and one of --scene or --fountain\n" + try_help},
      {"options as --option=value",
       {"--plugin=" + good, "--fountain=3", "zykhostTest"},
       0,
       "args: \n" + fountain_line,
       ""},
      {"options as --option value, control characters in an argument",
       {"--plugin", good, "--fountain", "3", "zykhostTest", "a\tb\r\n"},
       0,
       "args: a\\tb\\r\\n|\n" + fountain_line,
       ""},
      {"the command's error line",
       {"--plugin", good, "--fountain", "0", "zykhostTest", "fail"},
       1,
       "",
       "Error: asked to fail\n"},
      {"unknown command",
       {"--plugin", good, "--fountain", "0", "noSuchCommand"},
       2,
       "",
       "zykhost: " + good +
           ": the plug-in has no command \"noSuchCommand\" (it has: zykhostTest)\n"},
      {"control characters in a scene path",
       {"--plugin", good, "--scene", odd_name, "x"},
       2,
       "",
       "zykhost: no\\nsuch\\x1B[2J.json: cannot open the scene file: No such file or directory\n"},
      {"scene path that is a folder",
       {"--plugin", good, "--scene", dir.string(), "x"},
       2,
       "",
       "zykhost: " + dir.string() + ": cannot open the scene file: it is a folder\n"},
      {"number too large for a double",
       {"--plugin", good, "--scene", scene_path, "x"},
       2,
       "",
       "zykhost: " + scene_path + ":2:25: the number 1e309 is too large for a double\n"},
      {"--frames: the last run of # in each argument, padded; negative frames",
       {"--plugin", good, "--fountain", "2", "--frames", "-2:1", "zykhostTest", "out.###.zyk", "#",
        "a##b#", "name"},
       0,
       test_lines("out.-02.zyk|-2|a##b-2|name|", 2) + test_lines("out.-01.zyk|-1|a##b-1|name|", 2) +
           test_lines("out.000.zyk|0|a##b0|name|", 2) + test_lines("out.001.zyk|1|a##b1|name|", 2),
       ""},
      {"--frames: %d and %0Nd fields; the folder part and earlier runs stay literal",
       {"--plugin", good, "--fountain", "1", "--frames", "7:8", "zykhostTest", "x.%04d.zyk",
        "take##/x.zyk", "take##/y.%d", "a%%b#", "a%%b", "a##.b###"},
       0,
       test_lines("x.0007.zyk|take##/x.zyk|take##/y.7|a%b7|a%%b|a##.b007|", 1) +
           test_lines("x.0008.zyk|take##/x.zyk|take##/y.8|a%b8|a%%b|a##.b008|", 1),
       ""},
      {"--frames with a step; frames wider than the run",
       {"--plugin", good, "--fountain=1", "--frames=95:105:5", "--fps", "30", "zykhostTest",
        "f.##"},
       0,
       test_lines("f.95|", 1) + test_lines("f.100|", 1) + test_lines("f.105|", 1),
       ""},
      {"--frames with a scene file: the same scene at every frame",
       {"--frames", "1:2", "--plugin", good, "--scene", two_particles, "zykhostTest", "#"},
       0,
       "args: 1|\n|particle1|particleShape1 310 count 2\n"
       "args: 2|\n|particle1|particleShape1 310 count 2\n",
       ""},
      {"--frame without --frames: no argument changes",
       {"--plugin", good, "--fountain", "4", "--frame", "-7", "zykhostTest", "out.####.zyk"},
       0,
       test_lines("out.####.zyk|", 4),
       ""},
      {"a frame whose command fails ends the run and is named",
       {"--plugin", good, "--fountain", "0", "--frames", "3:5", "zykhostTest", "fail", "f.#"},
       1,
       "",
       "Error: asked to fail\nzykhost: frame 3 failed (status 1)\n"},
      {"a frame whose scene cannot be built ends the run and is named",
       {"--plugin", good, "--fountain", "1", "--fps", "0.0000001", "--frames",
        "1:2000000000:1999999999", "zykhostTest", "f.#"},
       2,
       test_lines("f.1|", 1),
       "zykhost: the fountain (1 particles, 1e-07 fps) cannot reach frame 2000000000: its "
       "particle ids would pass 2^52\nzykhost: frame 2000000000 failed (status 2)\n"},
      {"--frames where no argument names a frame: every frame would write one file",
       {"--plugin", good, "--fountain", "1", "--frames", "1:2", "zykhostTest", "out.zyk",
        "take##/x.zyk", "a%%d", "%4d"},
       2,
       "",
       "zykhost: --frames: no argument of the command names a frame (a run of # or %04d in its "
       "file name)\n" +
           try_help},
      {"--frame and --frames",
       {"--fountain", "1", "--frame", "1", "--frames", "1:2", "x"},
       2,
       "",
       "zykhost: give one of --frame or --frames, once\n" + try_help},
      {"--frames twice",
       {"--fountain", "1", "--frames", "1:2", "--frames=1:3", "x"},
       2,
       "",
       "zykhost: give one of --frame or --frames, once\n" + try_help},
      {"--frame with a scene file",
       {"--scene", "a.json", "--frame", "2", "x"},
       2,
       "",
       "zykhost: --frame and --fps set the fountain's time: give them with --fountain\n" +
           try_help},
      {"--fps with a scene file",
       {"--fps", "25", "--scene", "a.json", "--frames", "1:2", "x"},
       2,
       "",
       "zykhost: --frame and --fps set the fountain's time: give them with --fountain\n" +
           try_help},
      {"--fps twice",
       {"--fountain", "1", "--fps", "25", "--fps", "30", "x"},
       2,
       "",
       "zykhost: give --fps at most once\n" + try_help},
      {"control characters in a plug-in path (the loader's reason follows)",
       {"--plugin", "/no/\x1b]0;title\x07.so", "--fountain", "1", "x"},
       2,
       "",
       "zykhost: /no/\\x1B]0;title\\x07.so: cannot load the plug-in",
       true},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    const run_result r = run_zykhost(c.args, dir);
    EXPECT_EQ(r.exit_status, c.exit_status);
    EXPECT_EQ(r.out, c.out);
    // The text after this start comes from the system's loader and differs between systems, so it
    // is held to rules instead of a fixed text.
    if (c.err_is_line_start) {
      EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
      // Neither the escape byte nor the bell from the plug-in's path may reach the terminal, not
      // even when the loader's own message repeats the path.
      EXPECT_EQ(r.err.find_first_of("\x1b\x07"), std::string::npos) << r.err;
      // The first newline is also the last character, so the message is exactly one line.
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    } else {
      EXPECT_EQ(r.err, c.err);
    }
  }
}

// Values are refused at two stages. 99999999999999999999 is too large even for a 64-bit integer
// and is reported as no integer at all, while 3000000000 is read but lies outside the 32-bit
// frames of the fountain. A frame rate has to be a plain decimal above 0 with digits on both sides
// of any point, so 1e3, .5 and 24. are refused.
TEST(ZykhostTest, RefusesFrameValuesItCannotUse) {
  const fs::path dir = scratch_dir();
  // These endings begin with the quote that closes the value, and the cases below supply the
  // opening one.
  const std::string not_a_range = "' is not A:B or A:B:STEP (integers)";
  const std::string not_in_order = "' needs A <= B and STEP >= 1";
  const std::string not_int = "--frames: the fountain's frames go from -2147483648 to 2147483647";
  const std::string frame_rule =
      "--frame expects a whole frame number from -2147483648 to 2147483647, not ";
  const std::string fps_rule = "--fps expects a frame rate above 0 such as 24 or 29.97, not ";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--frames", "5:1"}, "--frames: '5:1" + not_in_order},
      {{"--frames", "1:5:0"}, "--frames: '1:5:0" + not_in_order},
      {{"--frames", "1"}, "--frames: '1" + not_a_range},
      {{"--frames=1:2:3:4"}, "--frames: '1:2:3:4" + not_a_range},
      {{"--frames", "a:b"}, "--frames: 'a:b" + not_a_range},
      {{"--frames", "1:99999999999999999999"}, "--frames: '1:99999999999999999999" + not_a_range},
      {{"--frames", "1:3000000000"}, not_int + ", not 1 to 3000000000"},
      {{"--frames", "-2147483649:0:5"}, not_int + ", not -2147483649 to 0"},
      {{"--frame", "1.5"}, frame_rule + "\"1.5\""},
      {{"--frame", ""}, frame_rule + "\"\""},
      {{"--fps", "0"}, fps_rule + "\"0\""},
      {{"--fps", "-24"}, fps_rule + "\"-24\""},
      {{"--fps", "1e3"}, fps_rule + "\"1e3\""},
      {{"--fps", ".5"}, fps_rule + "\".5\""},
      {{"--fps", "24."}, fps_rule + "\"24.\""},
  };
  for (const auto& [option, message] : cases) {
    SCOPED_TRACE(message);
    // A fountain and a command are given, so the option under test is the one thing wrong with the
    // line. No plug-in is named, which shows that the value is refused without one.
    std::vector<std::string> args = {"--fountain", "1"};
    args.insert(args.end(), option.begin(), option.end());
    args.push_back("x");
    const run_result r = run_zykhost(args, dir);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zykhost: " + message + "\n" + try_help);
  }
}

// The exporter over a range writes one file per frame, the same bytes as a run at that one
// frame; a frame it cannot write ends the run, the frames before it kept.
TEST(ZykhostTest, FramesExportOneFilePerFrame) {
  const fs::path dir = scratch_dir();
  const std::string plugin = ZYK_EXPORTER_PLUGIN;
  const run_result all = run_zykhost({"--plugin", plugin, "--fountain", "300", "--frames", "-1:2",
                                      "ZYKExporter", (dir / "f.###.zyk").string(), "nParticle1"},
                                     dir);
  EXPECT_EQ(all.exit_status, 0) << all.err;
  // A successful export prints nothing on either stream.
  EXPECT_EQ(all.out + all.err, "");
  std::string previous;
  for (const char* frame : {"-1", "0", "1", "2"}) {
    SCOPED_TRACE(frame);
    const fs::path one = dir / (std::string("one.") + frame + ".zyk");
    const run_result r = run_zykhost({"--plugin", plugin, "--fountain", "300", "--frame", frame,
                                      "ZYKExporter", one.string(), "nParticle1"},
                                     dir);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // Builds the name that ### gives: three characters with the sign counted, so -1 becomes -01
    // and 2 becomes 002. This works for frames of one digit, like the four used here.
    const std::string padded =
        frame[0] == '-' ? std::string("-0") + (frame + 1) : std::string("00") + frame;
    const std::string bytes = read_text(dir / ("f." + padded + ".zyk"));
    // Guards the comparison below, which two missing files would pass as two empty strings.
    EXPECT_GT(bytes.size(), 300u);
    EXPECT_EQ(bytes, read_text(one));
    // Compares with the frame before, so a run that wrote one frame's particles under every name
    // would fail. The first frame is compared with an empty string.
    EXPECT_NE(bytes, previous);  // the particles moved
    previous = bytes;
  }

  // A folder where frame 2's file would go.
  fs::create_directories(dir / "g.002.zyk");
  const std::string missing = (dir / "g.002.zyk").string();
  const run_result gap = run_zykhost({"--plugin", plugin, "--fountain", "10", "--frames", "1:3",
                                      "ZYKExporter", (dir / "g.###.zyk").string(), "nParticle1"},
                                     dir);
  // The status is that of the failed command. The exporter reports the file, and zykhost then adds
  // which frame it was.
  EXPECT_EQ(gap.exit_status, 1);
  EXPECT_EQ(gap.out, "");
  EXPECT_EQ(gap.err, "Error: Failed to open file \"" + missing +
                         "\" for writing\nzykhost: frame 2 failed (status 1)\n");
  // Frame 1 keeps its file and frame 3 is not attempted.
  EXPECT_TRUE(fs::exists(dir / "g.001.zyk"));
  EXPECT_FALSE(fs::exists(dir / "g.003.zyk"));
}

// The file names of the exporter's frames follow the tools' pattern rule: a printf field
// names the frames, and a run of # in the folder part is the folder's own name.
TEST(ZykhostTest, FramesNameFilesByTheSharedPatternRule) {
  const fs::path dir = scratch_dir();
  const std::string plugin = ZYK_EXPORTER_PLUGIN;
  const run_result printf_field =
      run_zykhost({"--plugin", plugin, "--fountain", "10", "--frames", "1:3", "ZYKExporter",
                   (dir / "x.%04d.zyk").string(), "nParticle1"},
                  dir);
  EXPECT_EQ(printf_field.exit_status, 0) << printf_field.err;
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // Matches names that start with "x.", which leaves out the stdout and stderr files that
    // run_zykhost puts in the same folder.
    if (name.rfind("x.", 0) == 0) written.push_back(name);
  }
  // A directory iterator gives its entries in no fixed order.
  std::sort(written.begin(), written.end());
  // Comparing the whole list also shows that no file was written under the unreplaced name
  // x.%04d.zyk.
  EXPECT_EQ(written, (std::vector<std::string>{"x.0001.zyk", "x.0002.zyk", "x.0003.zyk"}));

  // Made by the test, because the name is to be taken literally and the exporter's file needs an
  // existing folder to go into.
  fs::create_directories(dir / "take##");
  const run_result literal_folder =
      run_zykhost({"--plugin", plugin, "--fountain", "10", "--frames", "1:2", "ZYKExporter",
                   (dir / "take##" / "x.#.zyk").string(), "nParticle1"},
                  dir);
  EXPECT_EQ(literal_folder.exit_status, 0) << literal_folder.err;
  EXPECT_TRUE(fs::exists(dir / "take##" / "x.1.zyk"));
  EXPECT_TRUE(fs::exists(dir / "take##" / "x.2.zyk"));
  // The name the folder would get at frame 1 if its run of # were replaced as well.
  EXPECT_FALSE(fs::exists(dir / "take01"));

  // A folder's run of # alone names no frame: two frames over one file are refused.
  const run_result folder_only =
      run_zykhost({"--plugin", plugin, "--fountain", "10", "--frames", "1:2", "ZYKExporter",
                   (dir / "take##" / "x.zyk").string(), "nParticle1"},
                  dir);
  // Refused as a wrong command line before any frame runs, so the file does not exist afterwards.
  // Otherwise frame 2 would overwrite frame 1.
  EXPECT_EQ(folder_only.exit_status, 2);
  EXPECT_FALSE(fs::exists(dir / "take##" / "x.zyk"));
}

TEST(ZykhostTest, HelpGoesToStandardOutputAndFailsWhenItCannotBeWritten) {
  const fs::path dir = scratch_dir();
  const run_result help = run_zykhost({"--help"}, dir);
  EXPECT_EQ(help.exit_status, 0);
  // Compares just the start of the help, so the text below the usage line can change freely.
  EXPECT_EQ(help.out.rfind("usage: zykhost [--plugin FILE] (--scene FILE.json | --fountain N)", 0),
            0u)
      << help.out;
  EXPECT_EQ(help.err, "");

  // A Linux device on which each write fails as if the disk were full. Where it is missing, the
  // rest is skipped, and the checks above have already run.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* flag : {"--help", "--version"}) {
    SCOPED_TRACE(flag);
    // Output is usually buffered, so the failure may not show until the buffer is flushed. The
    // expected status 2 means the program must notice it before it exits.
    const run_result full = run_zykhost({flag}, dir, "/dev/full");
    EXPECT_EQ(full.exit_status, 2);
    // The character after the two dashes, h or v, tells which word the message must use.
    EXPECT_EQ(full.err, std::string("zykhost: cannot write the ") +
                            (flag[2] == 'h' ? "help" : "version") + ": No space left on device\n");
  }
}

}  // namespace
