// zykconvert: converts particle files between ZYK, OpenVDB Points and PLY.
// See help_text() in options.cpp.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "common/printable.hpp"
#include "conversion.hpp"
#include "options.hpp"
#include "sequence_conversion.hpp"
#include "tools/common/held_temporaries.hpp"
#include "tools/common/is_terminal.hpp"
#include "tools/common/plain_line_ends.hpp"

#include "common/option_parser.hpp"

#if ZYKCONVERT_HAS_VDB
#include "vdb/vdb_points.hpp"
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// glibc's malloc hands a freed block of a few MiB back to the system (a block above its mmap
// threshold, or free space above its trim threshold), so that the next frame's batches and
// buffers fault in fresh zeroed pages again: a third of the processor time with 8 frames of
// 10^5 particles at once. A fixed threshold (at its largest, 32 MiB) and a trim threshold of
// 1 GiB keep the memory for the next frame; the process holds no more than its peak.
void keep_freed_memory() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

// Called by each frame worker when it has no frame left: gives back the memory its malloc
// arena kept for the next frame (keep_freed_memory), in parallel with the others' last
// frames, where the kernel would otherwise free it all on the one exiting thread after the
// last frame (8 workers' 160 MiB of 10^5-particle frames: 25 to 30 ms). glibc trims a
// thread's arena only when a large free meets the trim threshold, so the threshold goes
// back to its default and a block of 1 MiB is freed.
void give_back_freed_memory() {
#if defined(__GLIBC__)
  mallopt(M_TRIM_THRESHOLD, 128 << 10);
  void* volatile block = std::malloc(1 << 20);
  std::free(block);
#endif
}

// Every frame of a sequence; 1 when a frame failed, after a line per failed frame and one
// that says how many frames were written.
int convert_sequence(const zykconvert::options& options,
                     const zykconvert::conversion_options& conversion) {
  zykconvert::sequence_options sequence;
  sequence.frame = conversion;
  sequence.jobs = options.jobs;
  sequence.progress = conversion.progress;
  sequence.frames = options.frames;
  sequence.worker_done = give_back_freed_memory;
  const zykconvert::sequence_result result =
      zykconvert::convert_sequence(*options.sequence, options.output, sequence);
  for (const std::string& failure : result.failures) {
    std::cerr << "zykconvert: " << zykcommon::printable(failure) << '\n';
  }
  if (result.failures.empty()) return 0;
  std::cerr << "zykconvert: " << zykcommon::printable(options.output) << ": " << result.written
            << " of " << result.frames << " frames written\n";
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Before any thread: a stop removes the outputs in progress.
  zyktools::remove_temporaries_on_signal();
  zyktools::use_plain_line_ends();
  keep_freed_memory();
#if ZYKCONVERT_HAS_VDB
  // Once, before any thread: OpenVDB's warnings go to the frame whose read wrote them. (Each
  // read's memory bound comes with the program, linked in: see tools/CMakeLists.txt.)
  zykconvert::route_openvdb_log();
#endif
  zykconvert::options options;
  try {
    options = zykconvert::parse_options(argc, argv);
  } catch (const zykcommon::usage_error& e) {
    zykcommon::print_usage_error(std::cerr, "zykconvert", e.what());
    return 2;
  }
  if (options.help || options.version) {
    std::cout << (options.help ? zykconvert::help_text() : zykconvert::version_text());
    return 0;
  }

  zykconvert::conversion_options conversion;
  conversion.threads = options.threads;
  conversion.voxel_size = options.voxel_size;
  conversion.fast = options.fast;
  conversion.narrow_positions = options.narrow_positions;
  conversion.ascii_ply = options.ascii;
  conversion.progress = !options.quiet && zyktools::is_terminal(stderr);
  conversion.warn = [&options](const std::string& line) {
    if (!options.quiet) std::cerr << "zykconvert: warning: " << zykcommon::printable(line) << '\n';
  };
  try {
    if (options.sequence) return convert_sequence(options, conversion);
    zykconvert::convert(options.input, options.output, conversion);
  } catch (const std::exception& e) {
    std::cerr << "zykconvert: " << zykcommon::printable(e.what()) << '\n';
    return 1;
  }
  return 0;
}
