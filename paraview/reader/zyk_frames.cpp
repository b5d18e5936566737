/*
 * Works out which frames a file name stands for, which of them a given time shows, and which file
 * holds it. The constructor settles on either one file or a pattern, and a set pattern_ is what
 * marks a sequence afterwards. Listing failures are stored there and thrown only by path().
 */
#include "zyk_frames.hpp"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace zykparaview {

std::optional<std::int64_t> frame_of_file_name(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t last = path.find_last_of("0123456789");
  // Digits in a folder name do not count: "run7/out.zyk" has no frame.
  if (last == std::string::npos || last < name_start) return std::nullopt;
  std::size_t first = last;
  while (first > name_start && path[first - 1] >= '0' && path[first - 1] <= '9') --first;
  // The run as a '#' field of its width, read back by the pattern rule (leading zeros
  // included). A '%' elsewhere in the name is escaped so that it stays literal.
  std::string text;
  for (std::size_t i = name_start; i < path.size(); ++i) {
    // "out.0012.zyk" becomes "out.####.zyk", which reads back as 12.
    if (i == first) text.append(last - first + 1, '#');
    if (i >= first && i <= last) continue;
    text += path[i];
    if (path[i] == '%') text += '%';
  }
  return zykcommon::frame_pattern(text).frame_of(path.substr(name_start));
}

zyk_frames::zyk_frames(const std::string& file_name) {
  if (zykcommon::frame_pattern::names_sequence(file_name)) {
    zykcommon::frame_pattern pattern(file_name);
    try {
      on_disk_ = pattern.frames_on_disk();
    } catch (const std::exception& e) {
      listing_error_ = e.what();
    }
    std::error_code ignored;
    // After a listing error the name stays a sequence, so that path() can report the error.
    if (on_disk_.empty() && listing_error_.empty() &&
        std::filesystem::is_regular_file(file_name, ignored)) {
      file_ = file_name;
    } else {
      pattern_ = std::move(pattern);
      if (!on_disk_.empty()) {
        // Files 3 and 5 give steps 3, 4 and 5.
        for (std::int64_t f = on_disk_.front(); f <= on_disk_.back(); ++f) frames_.push_back(f);
      }
      return;
    }
  }
  file_ = file_name;
  if (const std::optional<std::int64_t> frame = frame_of_file_name(file_name)) {
    frames_.push_back(*frame);
  }
}

std::optional<std::int64_t> zyk_frames::frame_at(double time, double frames_per_second) const {
  if (frames_.empty()) return std::nullopt;
  // A little slack, so that a time computed as frame / fps shows that frame.
  const double frame_time = time * frames_per_second + 1e-6;
  // Finds the first frame later than the time, then steps back one; this needs frames_ ascending.
  // With frames 1 to 3, time 0.1 at 24 per second is 2.4, so frame 2 shows.
  const auto after =
      std::upper_bound(frames_.begin(), frames_.end(), frame_time,
                       [](double t, std::int64_t frame) { return t < static_cast<double>(frame); });
  return after == frames_.begin() ? frames_.front() : *(after - 1);
}

std::string zyk_frames::path(std::optional<std::int64_t> frame) const {
  // One file ignores the frame argument.
  if (!pattern_) return file_;
  if (!listing_error_.empty()) throw std::runtime_error(listing_error_);
  std::optional<zykcommon::frame_range> range;
  // The range starts and ends at the one frame; without a frame it stays unset.
  if (frame) range = zykcommon::frame_range{*frame, *frame, 1};
  return pattern_->path(zykcommon::select_frames(*pattern_, on_disk_, range).front());
}

}  // namespace zykparaview
