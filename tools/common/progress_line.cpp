/*
 * Draws a progress line in place, at a limited rate. update() and note() share the time of the
 * last draw and pass their text to draw(), which records the length that clear() later blanks.
 */
#include "progress_line.hpp"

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

// start_ is read through now_, so now_ must stay declared before it.
progress_line::progress_line(std::ostream& out, bool shown, std::string label, std::string unit,
                             clock now)
    : out_(out),
      shown_(shown),
      label_(std::move(label)),
      unit_(std::move(unit)),
      now_(now ? std::move(now) : clock(steady_seconds)),
      start_(now_()) {}

progress_line::~progress_line() {
  clear();
}

void progress_line::update(std::uint64_t done, std::uint64_t total) {
  if (!shown_) return;
  const double time = now_();
  // drawn_once_ lets the first call through even when the clock starts near 0.
  if (drawn_once_ && time - last_draw_ < redraw_interval) return;
  last_draw_ = time;
  drawn_once_ = true;

  const std::string count = std::to_string(done) +
                            (total > 0 ? " of " + std::to_string(total) : "") + " " + unit_ +
                            rate_text(time, done);
  if (total > 0) {
    // A done past total stays at 100%; the cast below truncates, so 999 of 1000 shows 99%.
    const double fraction = done >= total ? 1.0 : static_cast<double>(done) / total;
    draw(label_ + ": " + std::to_string(static_cast<int>(fraction * 100)) + "% (" + count + ")");
  } else {
    draw(label_ + ": " + count);
  }
}

// ", 3.10 M records/s" when the rate is shown, else nothing.
std::string progress_line::rate_text(double time, std::uint64_t done) const {
  if (!rate_shown_) return "";
  const double seconds = time - start_;
  char millions[32];
  // 31000000 done in 10 seconds gives 3.10; no elapsed time gives 0.00, not a division by zero.
  std::snprintf(millions, sizeof millions, "%.2f",
                seconds > 0 ? static_cast<double>(done) / seconds / 1e6 : 0.0);
  return std::string(", ") + millions + " M " + unit_ + "/s";
}

void progress_line::note(const std::string& text) {
  if (!shown_) return;
  // Counts as a draw, so an update() within the next 0.1 s leaves this text standing.
  last_draw_ = now_();
  drawn_once_ = true;
  draw(label_ + ": " + text);
}

// Blanks cover what is left of a longer line drawn before.
void progress_line::draw(std::string line) {
  const std::size_t length = line.size();
  if (length < drawn_length_) line.append(drawn_length_ - length, ' ');
  out_ << '\r' << line << std::flush;
  // Never shrinks between clears: after 30 characters and then 20, the next line is still padded
  // to 30.
  drawn_length_ = std::max(drawn_length_, length);
}

void progress_line::clear() {
  // Also zero when nothing was drawn, so the destructor then writes nothing.
  if (drawn_length_ == 0) return;
  out_ << '\r' << std::string(drawn_length_, ' ') << '\r' << std::flush;
  drawn_length_ = 0;
}

}  // namespace zyktools
