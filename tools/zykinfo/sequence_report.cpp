#include "sequence_report.hpp"

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "check_report.hpp"
#include "frames_in_order.hpp"
#include "header_report.hpp"
#include "shared_line.hpp"
#include "stats_report.hpp"
#include "text_table.hpp"

#include "common/printable.hpp"
#include "common/regular_input.hpp"
#include "tools/common/frame_pool.hpp"

namespace zykinfo {
namespace {

// Frames picked out of a sequence, written as runs: "3, 5 to 9, 12". Runs are consecutive
// frames of the sequence (so with a step, "1 to 9" are 1, 3, 5, 7, 9). Only the first few
// runs are kept, so that the list stays one short line for any number of frames.
class frame_list {
 public:
  // `position` is the frame's index in the sequence; frames come in order.
  void add(std::size_t position, std::int64_t frame) {
    // Counts every frame, also those whose run is not kept, so callers can use the count for
    // totals and for singular or plural.
    ++count_;
    // Compares positions, not frame numbers, so a step does not break a run: frames 1, 3, 5 and 11
    // at positions 0, 1, 2 and 5 give "1 to 5, 11".
    if (!runs_.empty() && runs_.back().next_position == position) {
      runs_.back().last = frame;
      ++runs_.back().next_position;
    } else if (runs_.size() < max_runs) {
      runs_.push_back({position + 1, frame, frame});
    } else {
      // With ten runs kept, a frame that does not extend the last one is counted singly, so "and N
      // more" is a number of frames, not of runs.
      ++left_out_;
    }
  }

  std::size_t count() const { return count_; }

  std::string text() const {
    std::string text;
    for (const run& r : runs_) {
      if (!text.empty()) text += ", ";
      text += std::to_string(r.first);
      if (r.last != r.first) text += " to " + std::to_string(r.last);
    }
    if (left_out_ > 0) text += " and " + std::to_string(left_out_) + " more";
    return text;
  }

 private:
  static constexpr std::size_t max_runs = 10;
  struct run {
    // One past the position of the run's last frame: the position that would extend it.
    std::size_t next_position;
    std::int64_t first;
    std::int64_t last;
  };
  std::vector<run> runs_;
  std::size_t count_ = 0;
  std::size_t left_out_ = 0;
};

std::string frame_suffix(std::int64_t frame) {
  return " (frame " + std::to_string(frame) + ")";
}

// Opens a frame, once it is seen to be a regular file: a FIFO put in its place since the
// folder was listed would block the open.
void open_frame(zykio::zyk_ifstream& in, const sequence_run& run, std::int64_t frame,
                zykio::zyk_read_options options) {
  const std::string path = run.pattern.path(frame);
  if (zykcommon::exists_but_not_regular(path)) {
    throw zykio::zyk_read_error(path, "not a regular file");
  }
  in.open(path, options);
}

// Runs f on one frame; a reader's error gets the frame number added.
template <class F>
void in_frame(std::int64_t frame, F f) {
  try {
    f();
  } catch (const zykio::zyk_read_error& e) {
    // The type changes here from the reader's error to a plain std::runtime_error; other
    // exceptions pass through without a frame number.
    throw std::runtime_error(e.what() + frame_suffix(frame));
  }
}

// "1 to 48 (48 files)", "1 to 47, step 2 (24 files)", "5 (1 file)"
std::string range_text(const std::vector<std::int64_t>& frames) {
  std::string text = std::to_string(frames.front());
  if (frames.size() > 1) {
    text += " to " + std::to_string(frames.back());
    // The first gap stands for all of them, so the text holds for evenly spaced frames.
    const std::int64_t step = frames[1] - frames[0];
    if (step != 1) text += ", step " + std::to_string(step);
  }
  text += " (" + std::to_string(frames.size()) + (frames.size() == 1 ? " file)" : " files)");
  return text;
}

std::string frames_word(std::size_t count) {
  return count == 1 ? "frame " : "frames ";
}

// What the headers of a sequence's frames say, together.
struct sequence_headers {
  zykio::zyk_layout first_table;
  frame_list other_tables;  ///< frames whose table is not the first frame's
  frame_list unclosed;      ///< frames of count -1
  std::uint64_t least = std::numeric_limits<std::uint64_t>::max();  ///< of the closed frames
  std::uint64_t most = 0;
  std::uint64_t total_size = 0;  ///< bytes of every file
};

unsigned workers(const sequence_run& run) {
  return zyktools::pool_workers(run.jobs, run.frames.size(), zyktools::machine_cores());
}

// What one frame's header says, or why it could not be read.
struct frame_header {
  std::uint64_t size = 0;
  std::int64_t count = 0;
  zykio::zyk_layout table;
  std::exception_ptr error;
};

sequence_headers read_headers(const sequence_run& run) {
  zykio::zyk_read_options options = run.read_options;
  options.allow_unclosed = true;  // as for one file: the header view reads no record

  sequence_headers headers;
  std::vector<std::optional<frame_header>> read(run.frames.size());
  const auto job = [&](std::size_t i) {
    frame_header& header = read[i].emplace();
    try {
      zykio::zyk_ifstream in;
      in_frame(run.frames[i], [&] { open_frame(in, run, run.frames[i], options); });
      header.size = in.file_size();
      header.count = in.particle_count();
      header.table = in.get_layout();
    } catch (...) {
      header.error = std::current_exception();
      return false;
    }
    return true;
  };
  const auto done = [&](std::size_t i) {
    const frame_header header = std::move(*read[i]);
    read[i].reset();
    if (header.error) std::rethrow_exception(header.error);
    headers.total_size += header.size;
    if (header.count >= 0) {
      const auto count = static_cast<std::uint64_t>(header.count);
      headers.least = std::min(headers.least, count);
      headers.most = std::max(headers.most, count);
    } else {
      headers.unclosed.add(i, run.frames[i]);
    }
    if (i == 0) {
      headers.first_table = header.table;
    } else if (!same_channel_table(headers.first_table, header.table)) {
      headers.other_tables.add(i, run.frames[i]);
    }
  };
  run_in_order(run.frames.size(), workers(run), job, done);
  return headers;
}

// "1000", "900 to 1000", "1000; unknown in frame 7 (not closed)"
std::string particles_text(const sequence_headers& headers, std::size_t frames) {
  const frame_list& unclosed = headers.unclosed;
  if (unclosed.count() == frames) return "unknown (no frame was closed)";
  const std::uint64_t least = headers.least;
  const std::uint64_t most = headers.most;
  std::string text =
      least == most ? std::to_string(least) : std::to_string(least) + " to " + std::to_string(most);
  if (unclosed.count() > 0) {
    text += "; unknown in " + frames_word(unclosed.count()) + unclosed.text() + " (not closed)";
  }
  return text;
}

// "3", or which frames have another table than the first frame's.
std::string channels_text(const sequence_headers& headers, std::int64_t first_frame) {
  const frame_list& others = headers.other_tables;
  if (others.count() == 0) return std::to_string(headers.first_table.num_channels());
  return "not the same in every frame: " + frames_word(others.count()) + others.text() +
         " differ from frame " + std::to_string(first_frame);
}

}  // namespace

void print_sequence_summary(std::ostream& out, const sequence_run& run) {
  const sequence_headers headers = read_headers(run);
  out << zykcommon::printable(run.pattern.text()) << '\n';
  text_table facts;
  facts.add_row({"frames", range_text(run.frames)});
  facts.add_row({"particles per frame", particles_text(headers, run.frames.size())});
  facts.add_row({"total size", std::to_string(headers.total_size) + " bytes"});
  facts.add_row({"channels", channels_text(headers, run.frames.front())});
  facts.print(out, 2);
  if (headers.other_tables.count() == 0) print_channel_table(out, headers.first_table);
}

bool check_sequence(std::ostream& out, std::ostream& err, const sequence_run& run) {
  shared_line line;
  progress_policy progress = run.progress;
  progress.shared = &line;

  // Per frame: the particles read, or the line that says why it failed.
  struct frame_check {
    std::uint64_t particles = 0;
    std::optional<std::string> failure;
  };
  std::vector<std::optional<frame_check>> checked(run.frames.size());
  frame_list failed;
  std::uint64_t particles = 0;
  const auto job = [&](std::size_t i) {
    frame_check& check = checked[i].emplace();
    try {
      zykio::zyk_ifstream in;
      open_frame(in, run, run.frames[i], run.read_options);
      read_every_record(in, progress);
      check.particles = in.records_read();
    } catch (const std::exception& e) {
      check.failure = e.what() + frame_suffix(run.frames[i]);
    }
    return true;  // every frame is checked
  };
  const auto done = [&](std::size_t i) {
    const frame_check check = std::move(*checked[i]);
    checked[i].reset();
    if (!check.failure) {
      particles += check.particles;
      return;
    }
    line.write([&] {
      out.flush();
      err << "zykinfo: " << zykcommon::printable(*check.failure) << '\n';
    });
    failed.add(i, run.frames[i]);
  };
  run_in_order(run.frames.size(), workers(run), job, done);

  const std::string pattern = zykcommon::printable(run.pattern.text());
  const std::size_t total = run.frames.size();
  if (failed.count() == 0) {
    out << pattern << ": ok (" << total << (total == 1 ? " frame, " : " frames, ") << particles
        << " particles)\n";
    return true;
  }
  out << pattern << ": " << failed.count() << " of " << total << " frames failed ("
      << frames_word(failed.count()) << failed.text() << ")\n";
  return false;
}

void print_sequence_stats(std::ostream& out, const sequence_run& run) {
  shared_line line;
  progress_policy progress = run.progress;
  progress.shared = &line;

  // Per frame: its table and totals, or why it could not be opened or read.
  struct frame_stats {
    std::string name;
    zykio::zyk_layout table;
    std::unique_ptr<stats_totals> totals;
    std::exception_ptr open_error;
    std::exception_ptr read_error;
  };
  std::vector<std::optional<frame_stats>> read(run.frames.size());
  zykio::zyk_layout table;
  std::unique_ptr<stats_totals> totals;
  const auto job = [&](std::size_t i) {
    const std::int64_t frame = run.frames[i];
    frame_stats& stats = read[i].emplace();
    zykio::zyk_ifstream in;
    try {
      in_frame(frame, [&] { open_frame(in, run, frame, run.read_options); });
      stats.name = in.get_file_name();
      stats.table = in.get_layout();
    } catch (...) {
      stats.open_error = std::current_exception();
      return false;
    }
    try {
      stats.totals = std::make_unique<stats_totals>(stats.table);
      in_frame(frame, [&] { stats.totals->add(in, progress); });
    } catch (...) {
      stats.read_error = std::current_exception();
      return false;
    }
    return true;
  };
  // In frame order, as one file's records: a frame's table is checked before its records.
  const auto done = [&](std::size_t i) {
    frame_stats stats = std::move(*read[i]);
    read[i].reset();
    if (stats.open_error) std::rethrow_exception(stats.open_error);
    if (i == 0) {
      table = stats.table;
    } else if (!same_channel_table(table, stats.table)) {
      throw std::runtime_error(stats.name + ": the channel table differs from frame " +
                               std::to_string(run.frames.front()) + "'s" +
                               frame_suffix(run.frames[i]) +
                               "; --stats of a sequence needs one table in every frame");
    }
    if (stats.read_error) std::rethrow_exception(stats.read_error);
    if (i == 0) {
      totals = std::move(stats.totals);
    } else {
      totals->add(*stats.totals);
    }
  };
  run_in_order(run.frames.size(), workers(run), job, done);

  const std::size_t count = run.frames.size();
  out << zykcommon::printable(run.pattern.text()) << ": " << count
      << (count == 1 ? " frame (" : " frames (") << run.frames.front();
  if (count > 1) out << " to " << run.frames.back();
  out << "), " << totals->particles() << " particles\n";
  totals->print_table(out);
}

}  // namespace zykinfo
