// zykconvert: the command line.
#ifndef ZYKCONVERT_OPTIONS_HPP
#define ZYKCONVERT_OPTIONS_HPP

#include <stdexcept>
#include <string>

namespace zykconvert {

struct options {
  bool help = false;
  unsigned threads = 0;   ///< --threads N; 0: every core
  bool fast = false;      ///< --fast: fast compression of ZYK output
  double voxel_size = 0;  ///< --voxel-size S; 0: chosen from the points
  bool quiet = false;     ///< --quiet
  std::string input;
  std::string output;
};

/// A command line that zykconvert cannot run; what() says why.
class usage_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Parses argv[1..argc-1]. Throws usage_error.
options parse_options(int argc, const char* const argv[]);

/// The one-line usage, ending in a line feed.
const char* usage_line();

/// The help text, ending in a line feed.
const char* help_text();

}  // namespace zykconvert

#endif  // ZYKCONVERT_OPTIONS_HPP
