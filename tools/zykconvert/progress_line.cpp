/*
 * Keeps one terminal line current by returning to its start and writing over it. Updates and notes
 * both end in draw, which remembers the length it wrote so that the next text, or clear, can blank
 * what is left.
 */
#include "progress_line.hpp"

#include <cstdio>

namespace zykconvert {

progress_line::progress_line(bool enabled, std::uint64_t total, std::FILE* out)
    : enabled(enabled),
      total(total),
      out(out),
      start(std::chrono::steady_clock::now()),
      last(start) {}

progress_line::~progress_line() {
  clear();
}

void progress_line::update(std::uint64_t done) {
  if (!enabled) return;
  const auto now = std::chrono::steady_clock::now();
  // An empty line is drawn at once, so the first count, or one after clear, skips the 200 ms wait.
  if (drawn > 0 && now - last < std::chrono::milliseconds(200)) return;
  last = now;
  const double seconds = std::chrono::duration<double>(now - start).count();
  const double percent = total > 0 ? 100.0 * double(done) / double(total) : 100.0;
  char text[160];
  std::snprintf(text, sizeof text, "zykconvert: %3.0f%% (%llu of %llu records, %.2f M records/s)",
                percent, static_cast<unsigned long long>(done),
                static_cast<unsigned long long>(total),
                seconds > 0 ? double(done) / seconds / 1e6 : 0.0);
  draw(text);
}

void progress_line::note(const std::string& text) {
  if (enabled) draw("zykconvert: " + text);
}

void progress_line::draw(const std::string& text) {
  std::string line = "\r" + text;
  // Spaces cover the old tail: 50 characters over 60 get 10 spaces.
  if (text.size() < drawn) line.append(drawn - text.size(), ' ');
  std::fputs(line.c_str(), out);
  std::fflush(out);
  drawn = text.size();
}

void progress_line::clear() {
  if (!enabled || drawn == 0) return;
  std::fputs(("\r" + std::string(drawn, ' ') + "\r").c_str(), out);
  std::fflush(out);
  drawn = 0;
}

}  // namespace zykconvert
