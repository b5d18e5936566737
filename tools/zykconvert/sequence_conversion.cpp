#include "sequence_conversion.hpp"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <utility>

#if ZYKCONVERT_HAS_VDB
#include <tbb/task_arena.h>
#endif

#include "conversion_error.hpp"
#include "file_formats.hpp"
#include "tools/common/frame_pool.hpp"

#include "common/printable.hpp"
#include "tools/common/progress_line.hpp"
#include "tools/common/replacing_file.hpp"

namespace zykconvert {
namespace {

void require_format(const std::string& pattern) {
  if (format_of(pattern) == nullptr) {
    throw conversion_error(pattern, "unknown format (use " + known_extensions() + ")");
  }
}

// One frame. On one thread, the frame's parallel loops (the VDB writer's) run in an arena of
// their own, on this thread alone: no other frame's thread takes up their work.
void convert_frame(const std::string& input, const std::string& output,
                   const conversion_options& options) {
#if ZYKCONVERT_HAS_VDB
  if (options.threads == 1) {
    tbb::task_arena own(1);
    own.execute([&] { convert(input, output, options); });
    return;
  }
#endif
  // Without VDB no format runs parallel loops of its own.
  convert(input, output, options);
}

// Refuses the run when a frame's output is the file of any input frame of the run, not only
// its own: writing it would replace a frame not yet read. By (device, inode), one look at
// each file.
void refuse_output_over_input(const zykcommon::frame_pattern& in,
                              const zykcommon::frame_pattern& out,
                              const std::vector<std::int64_t>& frames) {
  std::map<zyktools::file_identity, std::int64_t> inputs;
  for (const std::int64_t frame : frames) {
    if (const auto id = zyktools::identity_of(in.path(frame))) inputs.emplace(*id, frame);
  }
  for (const std::int64_t frame : frames) {
    const std::string path = out.path(frame);
    const auto id = zyktools::identity_of(path);
    if (!id) continue;
    const auto input = inputs.find(*id);
    if (input == inputs.end()) continue;
    throw conversion_error(path, "the output of frame " + std::to_string(frame) + " is the input " +
                                     in.path(input->second) + " (frame " +
                                     std::to_string(input->second) + "); choose another output");
  }
}

// How each frame is converted while `workers` frames run at once in `pool`: no progress line
// of its own, one thread each unless told, and warnings printed under the pool's lock.
conversion_options frame_options(const sequence_options& options, unsigned workers,
                                 zyktools::frame_pool& pool, zyktools::progress_line& progress) {
  conversion_options frame = options.frame;
  frame.progress = false;
  if (workers > 1 && frame.threads == 0) frame.threads = 1;
  if (options.frame.warn) {
    // A warning comes from a worker: it blanks the line first.
    frame.warn = [&pool, &progress, warn = options.frame.warn](const std::string& line) {
      pool.locked([&] {
        progress.clear();
        warn(line);
      });
    };
  }
  return frame;
}

sequence_result result_of(std::size_t frames, zyktools::pool_result&& run) {
  sequence_result result;
  result.frames = frames;
  result.written = run.finished - run.failures.size();
  for (zyktools::frame_failure& failure : run.failures) {
    result.failures.push_back(std::move(failure.message) + " (frame " +
                              std::to_string(failure.frame) + ")");
  }
  return result;
}

}  // namespace

sequence_result convert_sequence(const zykcommon::named_input& input, const std::string& output,
                                 const sequence_options& options) {
  const zykcommon::frame_pattern& in_pattern = input.pattern();
  const zykcommon::frame_pattern out_pattern(output);
  require_format(input.name());
  require_format(output);
  const std::vector<std::int64_t> frames = input.frames(options.frames);
  refuse_output_over_input(in_pattern, out_pattern, frames);

  const unsigned workers =
      zyktools::pool_workers(options.jobs, frames.size(), zyktools::machine_cores());
  zyktools::frame_pool pool(workers);
  if (options.worker_done) pool.on_worker_done(options.worker_done);
  zyktools::progress_line progress(std::cerr, options.progress,
                                   "zykconvert: " + zykcommon::printable(output), "frames");
  const conversion_options each = frame_options(options, workers, pool, progress);

  zyktools::pool_result run = pool.run(
      frames,
      [&](std::int64_t frame) {
        convert_frame(in_pattern.path(frame), out_pattern.path(frame), each);
      },
      [&](std::size_t finished) { progress.update(finished, frames.size()); });
  progress.clear();
  return result_of(frames.size(), std::move(run));
}

}  // namespace zykconvert
