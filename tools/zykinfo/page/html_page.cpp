#include "html_page.hpp"

#include "tools/common/frame_pool.hpp"
#include "tools/common/replacing_file.hpp"
#include "tools/common/stream_error.hpp"

#include <cerrno>
#include <exception>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "base64.hpp"
#include "file_pieces.hpp"
#include "frame_part.hpp"
#include "page_data.hpp"
#include "page_deflate.hpp"
#include "page_metadata.hpp"
#include "page_sampling.hpp"
#include "page_survey.hpp"
#include "record_plan.hpp"
#include "tools/zykinfo/frames_in_order.hpp"
#include "tools/zykinfo/header_report.hpp"
#include "tools/zykinfo/output_check.hpp"
#include "tools/zykinfo/shared_line.hpp"
#include "value_choice.hpp"
#include "viewer_page.hpp"

namespace zykinfo {
namespace {

// The page around the two parts that the writer fills in.
struct page_parts {
  std::string_view before_meta, between, after_data;

  page_parts() {
    constexpr std::string_view meta_marker = "@ZYK_META@";
    constexpr std::string_view data_marker = "@ZYK_DATA@";
    const std::string_view page = viewer_page();
    const std::size_t meta = page.find(meta_marker);
    const std::size_t data = page.find(data_marker);
    if (meta == std::string_view::npos || data == std::string_view::npos || data < meta) {
      throw std::logic_error("zykinfo's viewer page lacks its markers");
    }
    before_meta = page.substr(0, meta);
    between = page.substr(meta + meta_marker.size(), data - meta - meta_marker.size());
    after_data = page.substr(data + data_marker.size());
  }
};

// The most bytes of records the first read keeps for the second, which then reads no file:
// the default page of the export's records (2.5 million of 34 bytes) is kept whole. Frames
// read side by side share it.
constexpr std::uint64_t kept_records_bytes = std::uint64_t{128} << 20;

// Opens `frame`'s file, checking that its record size is what the first read planned.
void reopen(zykio::zyk_ifstream& in, const frame_part& frame, zykio::zyk_read_options options) {
  in.open(frame.file, options);
  if (in.record_size() != frame.plan.record_size) {
    throw std::runtime_error(frame.file + ": the file changed while it was read");
  }
}

// The channels of every file, the first file's first, to choose the values from: a channel
// that only some frames of a sequence have is offered too; and the records their headers
// give in all (the most a std::uint64_t holds when a file is unclosed). Reads each header.
zykio::zyk_layout every_channel(zykio::zyk_ifstream& in, const std::vector<std::string>& files,
                                zykio::zyk_read_options options, zykio::zyk_layout& first,
                                std::uint64_t& records) {
  zykio::zyk_layout all;
  records = 0;
  for (std::size_t f = 0; f < files.size(); ++f) {
    in.open(files[f], options);
    if (f == 0) first = in.get_layout();
    add_new_channels(all, in.get_layout());
    constexpr std::uint64_t unknown = std::numeric_limits<std::uint64_t>::max();
    const std::int64_t count = in.particle_count();
    if (count < 0) {
      records = unknown;
    } else if (records != unknown) {
      const auto more = static_cast<std::uint64_t>(count);
      records = records > unknown - more ? unknown : records + more;
    }
  }
  return all;
}

// One file's first read, or why its plan or its read failed.
struct file_read {
  frame_part frame;
  file_findings found;
  std::exception_ptr plan_error, read_error;
};

// The first read of every file into `s`, the frames of a sequence side by side, what each
// found taken in frame order: the error is the one that a read of the frames one after
// another meets first. The output is made once the first file's plan is made.
void survey_files(const page_input& input, zykio::zyk_read_options options,
                  const html_settings& settings, const zykio::zyk_layout& first_layout,
                  bool count_ids, page_survey& s,
                  std::unique_ptr<zyktools::replacing_file>& output) {
  const bool sequence = !input.frames.empty();
  const std::size_t count = input.files.size();
  shared_line line;
  progress_policy progress = settings.progress;
  if (sequence) progress.shared = &line;
  keep_budget budget(kept_records_bytes);
  const std::vector<value_choice> values = s.values;  // the ranges grow on this thread
  std::vector<std::optional<file_read>> reads(count);
  const auto job = [&](std::size_t f) {
    file_read& r = reads[f].emplace();
    zykio::zyk_ifstream file;
    try {
      file.open(input.files[f], options);
      r.frame.file = input.files[f];
      r.frame.number = sequence ? input.frames[f] : 0;
      r.frame.plan = plan_records(file, values);
      if (f > 0 && !same_channel_table(first_layout, file.get_layout())) {
        r.frame.own_table = true;
        r.frame.table = file.get_layout();
      }
    } catch (...) {
      r.plan_error = std::current_exception();
      return false;
    }
    try {
      if (sequence) {
        survey_file(file, r.frame, r.found, values, count_ids ? &s.ids : nullptr, budget, progress);
      } else {
        survey_file_in_pieces(file, r.frame, r.found, values, settings.max_points, budget,
                              progress);
      }
    } catch (...) {
      r.read_error = std::current_exception();
      return false;
    }
    return true;
  };
  const auto done = [&](std::size_t f) {
    file_read r = std::move(*reads[f]);
    reads[f].reset();
    if (r.plan_error) std::rethrow_exception(r.plan_error);
    if (!output) output = std::make_unique<zyktools::replacing_file>(settings.path);
    if (r.read_error) std::rethrow_exception(r.read_error);
    add_findings(s, r.frame, r.found);
    s.frames.push_back(std::move(r.frame));
  };
  run_in_order(count, zyktools::pool_workers(0, count, zyktools::machine_cores()), job, done);
}

}  // namespace

void write_html_page(const page_input& input, zykio::zyk_read_options options,
                     const html_settings& settings) {
  check_output(settings.path, input.files, "--html", "page");
  const bool sequence = !input.frames.empty();
  zykio::zyk_ifstream in;
  page_survey s;
  zykio::zyk_layout first_layout;
  std::unique_ptr<zyktools::replacing_file> output;
  std::uint64_t header_records = 0;
  s.values = choose_values(every_channel(in, input.files, options, first_layout, header_records),
                           input.files[0], settings.color_channels_given, settings.color_channels);
  // When the headers promise no more records than the page takes, every one is kept: the
  // sample keys need no count.
  const bool count_ids = sequence && header_records > settings.max_points;
  survey_files(input, options, settings, first_layout, count_ids, s, output);
  if (!s.keeping) {
    for (frame_part& frame : s.frames) {
      frame.kept = false;
      frame.records = {};  // their memory let go
    }
  }
  bool page_has_color = false;
  for (const frame_part& frame : s.frames) page_has_color = page_has_color || frame.plan.has_color;

  const page_quantiser quantiser(s.bounds, s.values);
  std::vector<deflated_part> parts;  // the page's data, deflated as it is made
  std::uint64_t data_size = 0;       // bytes of data those hold
  std::uint64_t points = 0;
  if (!sequence) {
    frame_part& frame = s.frames.front();
    if (!frame.kept && !frame.kept_sample) reopen(in, frame, options);
    data_size = collect_file_pieces(in, frame, settings.max_points, quantiser, page_has_color,
                                    settings.progress, parts);
    points = frame.points;
  } else {
    std::uint64_t kept = s.drawable;
    if (count_ids) {
      kept = s.ids.choose(settings.max_points);
    } else if (kept > settings.max_points) {
      throw std::runtime_error(input.name + ": the sequence changed while it was read");
    } else {
      s.ids.keep_every();
    }
    data_size = collect_id_samples(s.frames, s.ids, quantiser, page_has_color, options,
                                   settings.progress, parts);
    for (const frame_part& frame : s.frames) points += frame.points;
    if (points != kept) {
      throw std::runtime_error(input.name + ": the sequence changed while it was read");
    }
  }
  in.close();
  const std::vector<unsigned char> deflated = join_parts(parts);
  const page_facts facts{input.name, sequence,  page_has_color, settings.fps,
                         points,     data_size, deflated.size()};
  const std::string meta = page_metadata(facts, first_layout, s);

  const page_parts page;
  errno = 0;
  std::ofstream out(output->temp_path(), std::ios::binary | std::ios::trunc);
  out << page.before_meta << meta << page.between;
  out << base64_text(deflated.data(), deflated.size());
  out << page.after_data;
  out.close();
  if (!out) {
    throw std::runtime_error(settings.path + ": cannot write the HTML file (" +
                             zyktools::stream_error_reason() + ")");
  }
  output->commit();
}

}  // namespace zykinfo
