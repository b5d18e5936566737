/*
 * Decides whether a run over a reader's records is long enough for a progress line, and draws that
 * line on standard error, either alone or through one shared with other frames. The choice is made
 * once, in the constructor, from the reader's counts and sizes, so the reader must be open by then
 * and must outlive the object.
 */
#include "record_progress.hpp"

#include <algorithm>
#include <iostream>

#include "common/printable.hpp"

namespace zykinfo {
namespace {

std::uint64_t records_to_read(const zykio::zyk_ifstream& in, std::uint64_t limit) {
  if (in.particle_count() < 0) return 0;
  return std::min(static_cast<std::uint64_t>(in.particle_count()), limit);
}

bool is_long_run(const progress_policy& policy, const zykio::zyk_ifstream& in,
                 std::uint64_t records) {
  if (in.particle_count() < 0) {
    return in.file_size() - in.body_offset() >= policy.long_unclosed_body;
  }
  const std::uint64_t size = in.record_size();
  const std::uint64_t bytes = policy.long_run_bytes;
  // Comparing with the quotient rounded up avoids the overflow that records * size could meet:
  // 16777216 bytes at 28 a record need 599187 records.
  return size > 0 && records >= bytes / size + (bytes % size != 0);
}

}  // namespace

record_progress::record_progress(const progress_policy& policy, const zykio::zyk_ifstream& in,
                                 const std::string& step, std::uint64_t limit)
    : in(in),
      total(records_to_read(in, limit)),
      line(std::cerr, policy.allowed && is_long_run(policy, in, total),
           "zykinfo: " + step + " " + zykcommon::printable(in.get_file_name())),
      shared(policy.shared) {
  // Beside other frames, only the line that the shared one takes is drawn.
  if (shared != nullptr && line.shown() && !shared->take(line)) drawn = false;
}

record_progress::~record_progress() {
  clear();
}

void record_progress::update() {
  if (!drawn) return;
  const std::uint64_t done = in.records_read();
  if (shared == nullptr) {
    line.update(done, total);
  } else {
    shared->draw(line, [&](zyktools::progress_line& l) { l.update(done, total); });
  }
}

void record_progress::clear() {
  if (shared == nullptr) {
    line.clear();
  } else {
    // Also reached for a line that did not get the shared one, and a second time from the
    // destructor after an explicit clear.
    shared->release(line);
  }
}

}  // namespace zykinfo
