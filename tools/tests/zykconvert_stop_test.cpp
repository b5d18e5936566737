// zykconvert and zykinfo stopped: by SIGINT or SIGTERM while they write (they remove the
// hidden temporary files they hold and exit with 128 + the signal), or by a file size limit
// (a write error naming the output and the system's reason, exit 1). POSIX only.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zykio/zyk_ofstream.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "zykio/tests/zyk_file_support.hpp"

#include "tool_process.hpp"
#include "tools/common/frame_pool.hpp"

namespace {

namespace fs = std::filesystem;
using zyk_test::scratch_dir;

// A ZYK file of `count` positions that compress slowly (random bits), written quickly.
void write_noise(const fs::path& path, std::uint64_t count, std::uint32_t seed) {
  std::vector<float> positions(count * 3);
  std::mt19937 draw(seed);
  std::uniform_real_distribution<float> value(-100.0F, 100.0F);
  for (float& p : positions) p = value(draw);
  zykio::zyk_ofstream out;
  out.bind("Position", static_cast<const float*>(nullptr), 3, zykio::data_types::float32);
  zykio::zyk_write_options options;
  options.threads = 0;
  options.compression = zykio::zyk_compression::fast;
  out.open(path.string(), options);
  out.write_records(reinterpret_cast<const char*>(positions.data()), count);
  out.close();
}

// The hidden temporaries the tools write beside an output (".NAME.XXXXXX").
std::vector<fs::path> temporaries(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().rfind('.', 0) == 0) found.push_back(e.path());
  }
  return found;
}

struct child {
  pid_t pid = -1;
};

// Starts argv with its output in files of `dir`, under a file size limit when `size_limit`
// is not 0.
child start(const std::vector<std::string>& argv, const fs::path& dir, rlim_t size_limit = 0) {
  const std::string err = (dir / "stderr.txt").string();
  std::vector<char*> words;
  for (const std::string& w : argv) words.push_back(const_cast<char*>(w.c_str()));
  words.push_back(nullptr);
  child c;
  c.pid = fork();
  if (c.pid == 0) {
    if (size_limit != 0) {
      const rlimit limit{size_limit, size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(e, 2);
    execv(words[0], words.data());
    _exit(127);
  }
  return c;
}

// How the child ended: its exit status, or -1 when a signal ended it.
int wait_for(const child& c) {
  int raw = 0;
  while (waitpid(c.pid, &raw, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Waits until at least `count` temporaries exist in `dir` (at most 20 s).
bool wait_for_temporaries(const fs::path& dir, std::size_t count) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    if (temporaries(dir).size() >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// True when no temporary is left in `dir` within a second: what a stopped tool holds is
// removed as it ends, and once more by a child of its just after (a writer may have opened
// its file again in between).
bool temporaries_gone(const fs::path& dir) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!temporaries(dir).empty()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

struct stop_case {
  int signal;
  int status;
};

TEST(ToolStop, ASignalRemovesTheTemporariesAndExitsWith128PlusIt) {
  const fs::path dir = scratch_dir();
  write_noise(dir / "in.zyk", 3'000'000, 1);
  fs::create_directories(dir / "frames");
  for (int frame = 1; frame <= 3; ++frame) {
    write_noise(dir / ("f.000" + std::to_string(frame) + ".zyk"), 2'000'000, frame);
  }
  for (const stop_case& s : {stop_case{SIGINT, 130}, stop_case{SIGTERM, 143}}) {
    SCOPED_TRACE(s.signal);
    // One file; then frames converted three at a time, each holding its own temporary.
    // Frames in flight are bounded by the cores the tool may use (as it counts them): three,
    // or one a core on a smaller machine or under taskset.
    const std::size_t in_flight = std::min<std::size_t>(3, zyktools::machine_cores());
    const std::vector<std::pair<std::vector<std::string>, std::size_t>> runs = {
        {{ZYKCONVERT_PATH, "--threads", "1", (dir / "in.zyk").string(),
          (dir / "frames" / "out.zyk").string()},
         1},
        {{ZYKCONVERT_PATH, "--threads", "1", "--jobs", "3", (dir / "f.####.zyk").string(),
          (dir / "frames" / "o.####.zyk").string()},
         in_flight},
    };
    for (const auto& [argv, held] : runs) {
      SCOPED_TRACE(argv.back());
      const child c = start(argv, dir);
      ASSERT_TRUE(wait_for_temporaries(dir / "frames", held));
      kill(c.pid, s.signal);
      EXPECT_EQ(wait_for(c), s.status);
      EXPECT_TRUE(temporaries_gone(dir / "frames"));
      EXPECT_TRUE(zyk_test::read_text(dir / "stderr.txt").empty());
    }
  }
}

TEST(ToolStop, AFileSizeLimitIsAWriteErrorNamingTheOutput) {
  const fs::path dir = scratch_dir();
  write_noise(dir / "in.zyk", 300'000, 2);
  std::vector<std::vector<std::string>> runs = {
      {ZYKCONVERT_PATH, (dir / "in.zyk").string(), (dir / "out.zyk").string()},
      {ZYKCONVERT_PATH, (dir / "in.zyk").string(), (dir / "out.ply").string()},
      {ZYKINFO_PATH, "--html", (dir / "out.html").string(), (dir / "in.zyk").string()},
  };
  if (ZYKCONVERT_HAS_VDB) {
    runs.push_back({ZYKCONVERT_PATH, (dir / "in.zyk").string(), (dir / "out.vdb").string()});
  }
  for (const std::vector<std::string>& argv : runs) {
    const std::string named = argv[1] == "--html" ? argv[2] : argv.back();
    SCOPED_TRACE(named);
    const child c = start(argv, dir, 64 * 1024);
    EXPECT_EQ(wait_for(c), 1);
    const std::string err = zyk_test::read_text(dir / "stderr.txt");
    EXPECT_NE(err.find(named + ": "), std::string::npos) << err;
    EXPECT_NE(err.find("File too large"), std::string::npos) << err;
    EXPECT_EQ(err.find("/."), std::string::npos) << "names a temporary: " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(temporaries(dir).empty());
    EXPECT_FALSE(fs::exists(named));
  }
}

}  // namespace
