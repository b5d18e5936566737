// zykconvert: converts particle files between ZYK, OpenVDB Points and PLY.
// See help_text() in options.cpp.
#include <cstdio>
#include <exception>
#include <iostream>

#include "conversion.hpp"
#include "options.hpp"
#include "tools/common/is_terminal.hpp"
#include "tools/common/printable.hpp"

#include "tools/common/option_parser.hpp"

int main(int argc, char* argv[]) {
  zykconvert::options options;
  try {
    options = zykconvert::parse_options(argc, argv);
  } catch (const zyktools::usage_error& e) {
    zyktools::print_usage_error(std::cerr, "zykconvert", e.what());
    return 2;
  }
  if (options.help) {
    std::cout << zykconvert::help_text();
    return 0;
  }

  zykconvert::conversion_options conversion;
  conversion.threads = options.threads;
  conversion.voxel_size = options.voxel_size;
  conversion.narrow_positions = options.narrow_positions;
  conversion.progress = !options.quiet && zyktools::is_terminal(stderr);
  conversion.warn = [&options](const std::string& line) {
    if (!options.quiet) std::cerr << "zykconvert: warning: " << zyktools::printable(line) << '\n';
  };
  try {
    zykconvert::convert(options.input, options.output, conversion);
  } catch (const std::exception& e) {
    std::cerr << "zykconvert: " << zyktools::printable(e.what()) << '\n';
    return 1;
  }
  return 0;
}
