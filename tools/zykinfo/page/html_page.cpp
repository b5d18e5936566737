#include "html_page.hpp"

#include "tools/common/replacing_file.hpp"
#include "tools/common/stream_error.hpp"

#include <cerrno>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "base64.hpp"
#include "even_sample.hpp"
#include "frame_part.hpp"
#include "page_data.hpp"
#include "page_deflate.hpp"
#include "page_metadata.hpp"
#include "page_sampling.hpp"
#include "page_survey.hpp"
#include "record_plan.hpp"
#include "tools/zykinfo/header_report.hpp"
#include "tools/zykinfo/output_check.hpp"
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
// the default page of the export's records (2.5 million of 34 bytes) is kept whole.
constexpr std::uint64_t kept_records_bytes = std::uint64_t{128} << 20;

// Opens `frame`'s file, checking that its record size is what the first read planned.
void reopen(zykio::zyk_ifstream& in, const frame_part& frame, zykio::zyk_read_options options) {
  in.open(frame.file, options);
  if (in.record_size() != frame.plan.record_size) {
    throw std::runtime_error(frame.file + ": the file changed while it was read");
  }
}

// The channels of every file, the first file's first, to choose the values from: a channel
// that only some frames of a sequence have is offered too. Reads each file's header.
zykio::zyk_layout every_channel(zykio::zyk_ifstream& in, const std::vector<std::string>& files,
                                zykio::zyk_read_options options, zykio::zyk_layout& first) {
  zykio::zyk_layout all;
  for (std::size_t f = 0; f < files.size(); ++f) {
    in.open(files[f], options);
    if (f == 0) first = in.get_layout();
    add_new_channels(all, in.get_layout());
  }
  return all;
}

}  // namespace

void write_html_page(const page_input& input, zykio::zyk_read_options options,
                     const html_settings& settings) {
  check_output(settings.path, input.files, "--html", "page");
  const bool sequence = !input.frames.empty();
  zykio::zyk_ifstream in;
  page_survey s;
  s.keep_budget = kept_records_bytes;
  zykio::zyk_layout first_layout;
  std::unique_ptr<zyktools::replacing_file> output;
  s.values = choose_values(every_channel(in, input.files, options, first_layout), input.files[0],
                           settings.color_channels_given, settings.color_channels);
  for (std::size_t f = 0; f < input.files.size(); ++f) {
    in.open(input.files[f], options);
    frame_part frame;
    frame.file = input.files[f];
    frame.number = sequence ? input.frames[f] : 0;
    frame.plan = plan_records(in, s.values);
    if (f > 0 && !same_channel_table(first_layout, in.get_layout())) {
      frame.own_table = true;
      frame.table = in.get_layout();
    }
    if (!output) output = std::make_unique<zyktools::replacing_file>(settings.path);
    s.frames.push_back(frame);
    survey_file(in, s.frames.back(), s, sequence, settings.progress);
  }
  if (!s.keeping) {
    for (frame_part& frame : s.frames) {
      frame.kept = false;
      frame.records = {};  // their memory let go
    }
  }
  bool page_has_color = false;
  for (const frame_part& frame : s.frames) page_has_color = page_has_color || frame.plan.has_color;

  const page_quantiser quantiser(s.bounds, s.values);
  std::vector<unsigned char> data;
  std::uint64_t points = 0;
  if (!sequence) {
    frame_part& frame = s.frames.front();
    even_sample sample(frame.drawable, settings.max_points);
    if (!frame.kept) reopen(in, frame, options);
    collect_even_sample(in, frame, sample, quantiser, page_has_color, data, settings.progress);
    points = frame.points;
  } else {
    const std::uint64_t kept = s.ids.choose(settings.max_points);
    if (s.keeping) {
      collect_kept_id_samples(s.frames, s.ids, quantiser, page_has_color, data);
    } else {
      for (frame_part& frame : s.frames) {
        reopen(in, frame, options);
        collect_id_sample(in, frame, s.ids, quantiser, page_has_color, data, settings.progress);
      }
    }
    for (const frame_part& frame : s.frames) points += frame.points;
    if (points != kept) {
      throw std::runtime_error(input.name + ": the sequence changed while it was read");
    }
  }
  in.close();
  const std::vector<unsigned char> deflated = deflate_page_data(data);
  const page_facts facts{input.name, sequence,    page_has_color, settings.fps,
                         points,     data.size(), deflated.size()};
  const std::string meta = page_metadata(facts, first_layout, s);

  const page_parts page;
  errno = 0;
  std::ofstream out(output->temp_path(), std::ios::binary | std::ios::trunc);
  out << page.before_meta << meta << page.between;
  write_base64(out, deflated.data(), deflated.size());
  out << page.after_data;
  out.close();
  if (!out) {
    throw std::runtime_error(settings.path + ": cannot write the HTML file (" +
                             zyktools::stream_error_reason() + ")");
  }
  output->commit();
}

}  // namespace zykinfo
