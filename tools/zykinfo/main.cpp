// zykinfo: shows what a ZYK particle file holds. See usage_text() in options.cpp.
#include <zykio/zyk_ifstream.hpp>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <exception>
#include <iostream>

#include "csv_dump.hpp"
#include "header_report.hpp"
#include "options.hpp"
#if ZYKINFO_HAS_PREVIEW
#include "preview.hpp"
#endif
#include "stats_report.hpp"

namespace {

// Runs the chosen mode on one file; throws what the reader or the mode throws.
void run(const zykinfo::options& options, const std::string& file) {
  const zykio::zyk_read_options read_options{options.allow_unclosed};
#if ZYKINFO_HAS_PREVIEW
  if (options.what == zykinfo::mode::preview) {
    zykinfo::write_preview(file, read_options, options.preview_path, options.size);
    return;
  }
#endif
  zykio::zyk_ifstream in;
  in.open(file, read_options);
  switch (options.what) {
    case zykinfo::mode::header:
      zykinfo::print_header(std::cout, in);
      break;
    case zykinfo::mode::stats:
      zykinfo::print_stats(std::cout, in);
      break;
    case zykinfo::mode::check:
      in.skip_to_end();
      std::cout << file << ": ok (" << in.records_read() << " particles)\n";
      break;
    case zykinfo::mode::dump:
      zykinfo::dump_csv(std::cout, in, options.head);
      break;
    default:
      break;
  }
}

}  // namespace

int main(int argc, char* argv[]) {
#if defined(_WIN32)
  // Plain \n line ends, as on Linux, so that scripts read both builds alike.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  zykinfo::options options;
  try {
    options = zykinfo::parse_options(argc, argv);
  } catch (const zykinfo::usage_error& e) {
    std::cerr << "zykinfo: " << e.what() << '\n' << zykinfo::usage_text();
    return 2;
  }
  if (options.what == zykinfo::mode::help) {
    std::cout << zykinfo::usage_text();
    return 0;
  }

  int status = 0;
  bool first = true;
  for (const std::string& file : options.files) {
    if (!first && options.what == zykinfo::mode::header) std::cout << '\n';
    first = false;
    try {
      run(options, file);
    } catch (const std::exception& e) {
      std::cout.flush();
      std::cerr << "zykinfo: " << e.what() << '\n';
      status = 1;
    }
  }
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "zykinfo: cannot write to standard output\n";
    return 1;
  }
  return status;
}
