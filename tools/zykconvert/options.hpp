// zykconvert: the command line.
#ifndef ZYKCONVERT_OPTIONS_HPP
#define ZYKCONVERT_OPTIONS_HPP

#include <optional>
#include <string>

#include "common/frame_sequence.hpp"
#include "common/named_input.hpp"

namespace zykconvert {

struct options {
  bool help = false;
  bool version = false;           ///< --version
  unsigned threads = 0;           ///< --threads N; 0: every core
  bool fast = false;              ///< --fast: fast compression of ZYK output
  double voxel_size = 0;          ///< --voxel-size S; 0: chosen from the points
  bool narrow_positions = false;  ///< --positions float32
  bool quiet = false;             ///< --quiet
  bool ascii = false;             ///< --ascii: PLY output as text
  unsigned jobs = 0;              ///< --jobs N: frames of a sequence at once; 0: one per core
  std::optional<zykcommon::frame_range> frames;  ///< --frames A:B[:STEP]
  std::string input;
  /// INPUT as a sequence, when it is one (then OUTPUT is a pattern too); unset for one file.
  std::optional<zykcommon::named_input> sequence;
  std::string output;
};

/// Parses argv[1..argc-1] as zykcommon::parse_arguments reads a command line
/// ("--threads 4", "--threads=4"); --help and --version stop the parsing where it stands. Throws
/// zykcommon::usage_error.
options parse_options(int argc, const char* const argv[]);

/// The help text, starting with the usage line and ending in a line feed.
const char* help_text();

/// "zykconvert (ZYKExporter) <version>" and a line feed, as the other tools say theirs.
std::string version_text();

}  // namespace zykconvert

#endif  // ZYKCONVERT_OPTIONS_HPP
