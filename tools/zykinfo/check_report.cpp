/*
 * Drains a stream by skipping its records, then words the result from the state the stream is left
 * in. That order matters: the number of records read is the final one only after the drain, and a
 * reader error leaves before any result is printed.
 */
#include "check_report.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "common/printable.hpp"

namespace zykinfo {

void read_every_record(zykio::zyk_ifstream& in, const progress_policy& policy) {
  record_progress progress(policy, in, "checking");
  const std::uint64_t size = in.record_size();
  // Records of 48 bytes give batches of 4194304 / 48 = 87381. A record above 4 MiB would give 0,
  // which skips nothing and ends the loop at once, hence the minimum of 1. Size 0 cannot be a
  // divisor, so one batch asks for everything.
  const std::uint64_t batch = size == 0 ? std::numeric_limits<std::uint64_t>::max()
                                        : std::max<std::uint64_t>((4u << 20) / size, 1);
  while (in.skip_records(batch) > 0) progress.update();
  progress.clear();  // before the result, which may go to the same terminal
}

void print_check(std::ostream& out, zykio::zyk_ifstream& in, const progress_policy& policy) {
  read_every_record(in, policy);
  const std::string name = zykcommon::printable(in.get_file_name());
  const std::string particles = std::to_string(in.records_read()) + " particles";
  // A negative count marks a file that was not closed.
  if (in.particle_count() >= 0) {
    out << name << ": ok (" << particles << ")\n";
  } else if (in.stream_ended()) {
    out << name << ": ok (" << particles << ", file was not closed)\n";
  } else {
    out << name << ": " << particles
        << " recovered from an unterminated stream (file was not closed)\n";
  }
}

}  // namespace zykinfo
