// zykinfo: shows what a ZYK particle file holds. See help_text() in options.cpp.
#include <zykio/zyk_ifstream.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <stdexcept>

#include "check_report.hpp"
#include "csv_dump.hpp"
#include "header_report.hpp"
#include "options.hpp"
#include "tools/zykinfo/page/html_page.hpp"
#if ZYKINFO_HAS_PREVIEW
#include "output_check.hpp"
#include "tools/zykinfo/preview/preview.hpp"
#endif
#include "record_progress.hpp"
#include "sequence_report.hpp"
#include "stats_report.hpp"

#include "common/frame_sequence.hpp"
#include "common/named_input.hpp"
#include "common/option_parser.hpp"
#include "common/printable.hpp"
#include "common/regular_input.hpp"
#include "tools/common/held_temporaries.hpp"
#include "tools/common/is_terminal.hpp"
#include "tools/common/plain_line_ends.hpp"

namespace {

// When a run shows its progress line. For tests, ZYKINFO_TEST_LONG_RUN_BYTES (a whole
// number) takes the place of both sizes that make a run long, so that a few records do.
zykinfo::progress_policy progress_policy(const zykinfo::options& options) {
  zykinfo::progress_policy policy;
  policy.allowed = !options.quiet && zyktools::is_terminal(stderr);
  const char* text = std::getenv("ZYKINFO_TEST_LONG_RUN_BYTES");
  std::uint64_t bytes = 0;
  if (text != nullptr && zykcommon::read_whole_number(text, bytes)) {
    policy.long_run_bytes = bytes;
    policy.long_unclosed_body = bytes;
  }
  return policy;
}

// The files of a page: `file`, or every frame of the sequence it names.
zykinfo::page_input page_input(const zykcommon::named_input& file,
                               const zykinfo::options& options) {
  zykinfo::page_input input{file.name(), {file.name()}, {}};
  if (!file.is_sequence()) return input;
  input.frames = file.frames(options.frames);
  input.files.clear();
  for (const std::int64_t frame : input.frames) input.files.push_back(file.pattern().path(frame));
  return input;
}

// The summary, --check or --stats of a sequence; false when a frame failed its check.
bool run_sequence(const zykinfo::options& options, const zykcommon::named_input& input) {
  const std::vector<std::int64_t> frames = input.frames(options.frames);
  const zykinfo::sequence_run sequence{input.pattern(), frames,
                                       zykio::zyk_read_options{options.allow_unclosed},
                                       progress_policy(options), options.jobs};
  switch (options.what) {
    case zykinfo::mode::check:
      return zykinfo::check_sequence(std::cout, std::cerr, sequence);
    case zykinfo::mode::stats:
      zykinfo::print_sequence_stats(std::cout, sequence);
      return true;
    default:
      zykinfo::print_sequence_summary(std::cout, sequence);
      return true;
  }
}

bool is_text_mode(zykinfo::mode what) {
  return what == zykinfo::mode::header || what == zykinfo::mode::stats ||
         what == zykinfo::mode::check;
}

// Runs the chosen mode on one file or sequence; false when a frame of a sequence failed its
// check. Throws what the reader or the mode throws.
bool run(const zykinfo::options& options, const zykcommon::named_input& input) {
  if (is_text_mode(options.what) && input.is_sequence()) return run_sequence(options, input);
  const std::string& file = input.name();
  // Before any open: opening a FIFO to read it would block.
  if (!input.is_sequence()) zykcommon::require_regular_input(file);
  const zykinfo::progress_policy progress = progress_policy(options);
  zykio::zyk_read_options read_options{options.allow_unclosed};
#if ZYKINFO_HAS_PREVIEW
  if (options.what == zykinfo::mode::preview) {
    zykinfo::check_output(options.preview_path, {file}, "--preview", "preview");
    zykinfo::write_preview(file, read_options, options.preview_path, options.size, progress);
    return true;
  }
#endif
  if (options.what == zykinfo::mode::html) {
    const zykinfo::html_settings settings{
        options.html_path,      options.max_points, options.color_channels_given,
        options.color_channels, progress,           options.fps};
    zykinfo::write_html_page(page_input(input, options), read_options, settings);
    return true;
  }
  // The header view shows an unclosed file too: it reads no record.
  if (options.what == zykinfo::mode::header) read_options.allow_unclosed = true;
  zykio::zyk_ifstream in;
  in.open(file, read_options);
  switch (options.what) {
    case zykinfo::mode::header:
      zykinfo::print_header(std::cout, in, options.allow_unclosed);
      break;
    case zykinfo::mode::stats:
      zykinfo::print_stats(std::cout, in, progress);
      break;
    case zykinfo::mode::check:
      zykinfo::print_check(std::cout, in, progress);
      break;
    case zykinfo::mode::dump: {
      // Records shown on the terminal say themselves how far the dump is.
      zykinfo::progress_policy dump_progress = progress;
      dump_progress.allowed = progress.allowed && !zyktools::is_terminal(stdout);
      zykinfo::dump_csv(std::cout, in, options.head, dump_progress);
      break;
    }
    default:
      break;
  }
  return true;
}

void print_error(const std::string& message) {
  std::cerr << "zykinfo: " << zykcommon::printable(message) << '\n';
}

// Flushes standard output; false, with a message, when it could not be written.
bool flush_stdout() {
  errno = 0;
  std::cout.flush();
  if (std::cout) return true;
  const int error = errno;
  std::string message = "cannot write to standard output";
  if (error != 0) message += std::string(" (") + std::strerror(error) + ")";
  print_error(message);
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Before any thread: a stop removes the outputs in progress.
  zyktools::remove_temporaries_on_signal();
  zyktools::use_plain_line_ends();
  zykinfo::options options;
  try {
    options = zykinfo::parse_options(argc, argv);
  } catch (const zykcommon::usage_error& e) {
    zykcommon::print_usage_error(std::cerr, "zykinfo", e.what());
    return 2;
  }
  if (options.what == zykinfo::mode::help || options.what == zykinfo::mode::version) {
    std::cout << (options.what == zykinfo::mode::help ? zykinfo::help_text()
                                                      : zykinfo::version_text());
    return flush_stdout() ? 0 : 1;
  }

  int status = 0;
  bool first = true;
  for (const zykcommon::named_input& file : options.files) {
    if (!first && options.what == zykinfo::mode::header) std::cout << '\n';
    first = false;
    try {
      if (!run(options, file)) status = 1;
    } catch (const std::exception& e) {
      std::cout.flush();
      print_error(e.what());
      status = 1;
    }
  }
  return flush_stdout() ? status : 1;
}
