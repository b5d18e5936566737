#include "progress_line.hpp"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

namespace zyktools {
namespace {

constexpr double redraw_interval = 0.1;  // seconds

double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

progress_line::progress_line(std::ostream& out, bool shown, std::string label, std::string unit,
                             clock now)
    : out_(out),
      shown_(shown),
      label_(std::move(label)),
      unit_(std::move(unit)),
      now_(now ? std::move(now) : clock(steady_seconds)) {}

progress_line::~progress_line() {
  clear();
}

void progress_line::update(std::uint64_t done, std::uint64_t total) {
  if (!shown_) return;
  const double time = now_();
  if (drawn_once_ && time - last_draw_ < redraw_interval) return;
  last_draw_ = time;
  drawn_once_ = true;

  std::string line = label_ + ": ";
  if (total > 0) {
    const double fraction = done >= total ? 1.0 : static_cast<double>(done) / total;
    line += std::to_string(static_cast<int>(fraction * 100)) + "% (" + std::to_string(done) +
            " of " + std::to_string(total) + " " + unit_ + ")";
  } else {
    line += std::to_string(done) + " " + unit_;
  }
  // Blanks cover what is left of a longer line drawn before.
  const std::size_t length = line.size();
  if (length < drawn_length_) line.append(drawn_length_ - length, ' ');
  out_ << '\r' << line << std::flush;
  drawn_length_ = std::max(drawn_length_, length);
}

void progress_line::clear() {
  if (drawn_length_ == 0) return;
  out_ << '\r' << std::string(drawn_length_, ' ') << '\r' << std::flush;
  drawn_length_ = 0;
}

bool is_terminal(std::FILE* stream) {
#if defined(_WIN32)
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) == 1;
#endif
}

}  // namespace zyktools
