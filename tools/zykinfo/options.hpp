// zykinfo: the command line.
#ifndef ZYKINFO_OPTIONS_HPP
#define ZYKINFO_OPTIONS_HPP

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/frame_sequence.hpp"
#include "common/named_input.hpp"

namespace zykinfo {

enum class mode { header, stats, check, dump, preview, html, help, version };

struct options {
  mode what = mode::header;
  std::vector<zykcommon::named_input> files;  ///< each FILE: one file or a sequence
  bool allow_unclosed = false;                ///< --unclosed
  bool quiet = false;                         ///< --quiet
  std::uint64_t head = std::numeric_limits<std::uint64_t>::max();  ///< --head N
  std::string preview_path;                                        ///< --preview OUT.png
  std::uint32_t size = 512;                                        ///< --size PIXELS
  std::string html_path;                                           ///< --html OUT.html
  std::uint64_t max_points = 2500000;                              ///< --max-points N
  bool color_channels_given = false;                               ///< --color-channels seen
  std::vector<std::string> color_channels;                         ///< --color-channels A,B
  std::uint32_t fps = 24;                                          ///< --fps N
  std::optional<zykcommon::frame_range> frames;                    ///< --frames A:B[:STEP]
  unsigned jobs = 0;  ///< --jobs N: frames of a sequence read at once; 0, every core
};

/// Most frames a second a page plays.
inline constexpr std::uint32_t max_fps = 1000;

/// Largest --jobs, as zykconvert's.
inline constexpr std::uint64_t max_jobs = 4096;

/// Largest preview side in pixels.
inline constexpr std::uint32_t max_preview_size = 4096;

/// Most particles one page may hold: a browser cannot read much more text than such a page.
inline constexpr std::uint64_t max_html_points = 10000000;

/// Parses argv[1..argc-1] as zykcommon::parse_arguments reads a command line ("--head 10",
/// "--head=10"); --help and --version stop the parsing where they stand. Throws
/// zykcommon::usage_error.
options parse_options(int argc, const char* const argv[]);

/// The --help text, starting with the usage lines and ending in a line feed.
const char* help_text();

/// The --version text, ending in a line feed.
std::string version_text();

}  // namespace zykinfo

#endif  // ZYKINFO_OPTIONS_HPP
