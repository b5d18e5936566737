// zyk_sequence_bench: zykconvert on a sequence of frames, several frames at once, against
// converting one frame alone times the number of frames.
//
//   zyk_sequence_bench [--frames=48] [--particles=100000] [--to=vdb|ply|zyk] [--jobs=1,2,4,8]
//
// The frames are the fountain's particles moved along x from frame to frame. One frame's
// time is the best of three conversions of one frame on one thread; a sequence run converts
// every frame with --jobs N (each frame's writer on one thread) and is the best of two runs.
// Efficiency at N jobs: (one frame's time * frames) / (N * the sequence's time). The machine's
// hardware threads and load average are printed before and after, as other work on the
// machine lowers the figures; the processor time of each run (every thread's, from
// std::clock) is printed too, and the work ratio (one frame's processor time * frames / the
// run's) shows what spreading the frames costs in work whatever the load.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "fountain_records.hpp"
#include "hardware_threads.hpp"
#include "scratch_folder.hpp"
#include "stopwatch.hpp"
#include "tools/zykconvert/conversion.hpp"
#include "tools/zykconvert/sequence_conversion.hpp"

namespace {

struct settings {
  int frames = 48;
  unsigned particles = 100000;
  std::string to = "vdb";
  std::vector<unsigned> jobs;  // empty: 1, 2, 4, 8 and every core
};

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  if (!(in >> one >> five >> fifteen)) return "unknown";
  return one + " " + five + " " + fifteen;
}

// --name=value arguments; false, with a message, for one it does not know.
bool parse(int argc, char** argv, settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&arg](const char* name) -> const char* {
      const std::string prefix = std::string(name) + "=";
      return arg.rfind(prefix, 0) == 0 ? arg.c_str() + prefix.size() : nullptr;
    };
    if (const char* v = value("--frames")) {
      s.frames = std::max(1, std::atoi(v));
    } else if (const char* v = value("--particles")) {
      s.particles = static_cast<unsigned>(std::max(1, std::atoi(v)));
    } else if (const char* v = value("--to")) {
      s.to = v;
    } else if (const char* v = value("--jobs")) {
      std::stringstream list(v);
      for (std::string item; std::getline(list, item, ',');) {
        if (std::atoi(item.c_str()) > 0)
          s.jobs.push_back(static_cast<unsigned>(std::atoi(item.c_str())));
      }
    } else {
      std::cerr << "zyk_sequence_bench: unknown argument " << arg << '\n';
      return false;
    }
  }
  if (s.jobs.empty()) {
    for (unsigned n : {1u, 2u, 4u, 8u}) {
      if (n < zyk_bench::hardware_threads()) s.jobs.push_back(n);
    }
    s.jobs.push_back(zyk_bench::hardware_threads());
  }
  return true;
}

std::string frame_path(const std::string& folder, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "/in.%04d.zyk", frame);
  return folder + name;
}

// The fountain, moved along x by a few units a frame. A move keeps every frame's layout of
// points (and so its cost) the same, so that one frame's time stands for every frame's.
void write_frames(const std::string& folder, const settings& s) {
  const std::vector<export_record> fountain = zyk_bench::fountain_records(s.particles);
  std::vector<export_record> frame_records = fountain;
  for (int frame = 1; frame <= s.frames; ++frame) {
    for (std::size_t i = 0; i < fountain.size(); ++i) {
      frame_records[i].position[0] = fountain[i].position[0] + 4.0f * static_cast<float>(frame);
    }
    zyk_bench::write_records(frame_path(folder, frame), frame_records);
  }
}

// Wall-clock and processor seconds of one call.
struct timing {
  double wall = 1e30;
  double cpu = 1e30;
};

template <class Work>
timing time_of(Work&& work) {
  const std::clock_t start = std::clock();
  timing t;
  t.wall = zyk_bench::seconds_of(work);
  t.cpu = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  return t;
}

// The lower of each figure of two timings.
timing best_of(const timing& a, const timing& b) {
  return {std::min(a.wall, b.wall), std::min(a.cpu, b.cpu)};
}

zykconvert::conversion_options one_thread() {
  zykconvert::conversion_options options;
  options.threads = 1;
  options.warn = [](const std::string&) {};
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  settings s;
  if (!parse(argc, argv, s)) return 2;
  const std::string folder = zyk_bench::run_scratch_folder().file("frames");
  std::filesystem::create_directories(folder);
  write_frames(folder, s);

  std::cout << "hardware threads: " << zyk_bench::hardware_threads()
            << "; load average: " << load_average() << '\n'
            << "sequence: " << s.frames << " frames of " << s.particles << " particles, zyk to "
            << s.to << '\n';

  const std::string one_out = zyk_bench::run_scratch_folder().file("one." + s.to);
  timing one_frame;
  for (int run = 0; run < 3; ++run) {
    one_frame = best_of(one_frame, time_of([&] {
                          zykconvert::convert(frame_path(folder, 1), one_out, one_thread());
                        }));
  }
  const double serial = one_frame.wall * s.frames;
  const double serial_cpu = one_frame.cpu * s.frames;
  std::printf("one frame on one thread: %.4f s (processor %.4f s); times %d: %.3f s\n",
              one_frame.wall, one_frame.cpu, s.frames, serial);

  // A frame with the writer's every thread, one frame after another: the tool's way for
  // one file, for comparison.
  zykconvert::conversion_options every_core = one_thread();
  every_core.threads = 0;
  const double one_frame_all = zyk_bench::seconds_of(
      [&] { zykconvert::convert(frame_path(folder, 1), one_out, every_core); });
  std::printf("one frame on every thread: %.4f s; times %d: %.3f s\n", one_frame_all, s.frames,
              one_frame_all * s.frames);

  std::printf("%6s %10s %9s %11s %13s %11s\n", "jobs", "seconds", "speedup", "efficiency",
              "processor s", "work ratio");
  for (const unsigned jobs : s.jobs) {
    zykconvert::sequence_options options;
    options.frame = one_thread();
    options.jobs = jobs;
    const std::string output = zyk_bench::run_scratch_folder().file("out-" + std::to_string(jobs));
    std::filesystem::create_directories(output);
    timing best;
    for (int run = 0; run < 2; ++run) {
      best = best_of(best, time_of([&] {
                       const zykconvert::sequence_result result = zykconvert::convert_sequence(
                           zykcommon::named_input(folder + "/in.####.zyk"),
                           output + "/out.####." + s.to, options);
                       if (!result.failures.empty()) {
                         std::cerr << "zyk_sequence_bench: " << result.failures.front() << '\n';
                         std::exit(1);
                       }
                     }));
    }
    std::filesystem::remove_all(output);
    const double speedup = serial / best.wall;
    std::printf("%6u %10.3f %9.2f %10.0f%% %13.3f %10.0f%%\n", jobs, best.wall, speedup,
                100.0 * speedup / jobs, best.cpu, 100.0 * serial_cpu / best.cpu);
  }
  std::cout << "load average after: " << load_average() << '\n';
  return 0;
}
