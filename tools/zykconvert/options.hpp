// zykconvert: the command line.
#ifndef ZYKCONVERT_OPTIONS_HPP
#define ZYKCONVERT_OPTIONS_HPP

#include <string>

namespace zykconvert {

struct options {
  bool help = false;
  unsigned threads = 0;           ///< --threads N; 0: every core
  double voxel_size = 0;          ///< --voxel-size S; 0: chosen from the points
  bool narrow_positions = false;  ///< --positions float32
  bool quiet = false;             ///< --quiet
  std::string input;
  std::string output;
};

/// Parses argv[1..argc-1] as zyktools::parse_arguments reads a command line
/// ("--threads 4", "--threads=4"); --help stops the parsing where it stands. Throws
/// zyktools::usage_error.
options parse_options(int argc, const char* const argv[]);

/// The help text, starting with the usage line and ending in a line feed.
const char* help_text();

}  // namespace zykconvert

#endif  // ZYKCONVERT_OPTIONS_HPP
