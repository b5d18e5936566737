// zykinfo: the progress line of a run over the records of one file.
//
// It is shown only when the caller allows it (standard error is a terminal, no --quiet) and
// the run is long: at least progress_policy::long_run_bytes of records, or, for an unclosed
// file whose count is unknown, a compressed body of at least long_unclosed_body bytes.
#ifndef ZYKINFO_RECORD_PROGRESS_HPP
#define ZYKINFO_RECORD_PROGRESS_HPP

#include <zykio/zyk_ifstream.hpp>

#include <cstdint>
#include <limits>
#include <string>

#include "shared_line.hpp"
#include "tools/common/progress_line.hpp"

namespace zykinfo {

/// When a run over the records shows its progress line.
struct progress_policy {
  bool allowed = false;  ///< standard error is a terminal and there is no --quiet
  /// Records, in bytes, that make a run long enough for a progress line.
  std::uint64_t long_run_bytes = std::uint64_t{16} << 20;
  /// The same for an unclosed file, in compressed bytes.
  std::uint64_t long_unclosed_body = std::uint64_t{1} << 20;
  /// For frames read side by side: the one line they share; none for one file.
  shared_line* shared = nullptr;
};

class record_progress {
 public:
  /// A line "zykinfo: <step> <file>: ..." for reading at most `limit` records of `in`.
  record_progress(const progress_policy& policy, const zykio::zyk_ifstream& in,
                  const std::string& step,
                  std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());
  ~record_progress();
  record_progress(const record_progress&) = delete;
  record_progress& operator=(const record_progress&) = delete;

  /// Redraws the line with the records read so far.
  void update();
  /// Blanks the line before what follows the run.
  void clear();

 private:
  const zykio::zyk_ifstream& in;
  std::uint64_t total;  ///< records the run reads; 0 when unknown
  zyktools::progress_line line;
  shared_line* shared;  ///< the line shared with other frames, or none
  bool drawn = true;    ///< false while another frame draws the shared line
};

}  // namespace zykinfo

#endif  // ZYKINFO_RECORD_PROGRESS_HPP
