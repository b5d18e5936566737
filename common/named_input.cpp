/*
 * Settles in the constructor, with one listing of the folder, whether a name is a file or a
 * sequence; frames() later selects from that stored listing, so files created since are not seen.
 */
#include "named_input.hpp"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace zykcommon {
namespace {

bool is_regular_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::u8path(path), error);
}

}  // namespace

named_input::named_input(std::string name) : name_(std::move(name)) {
  if (!frame_pattern::names_sequence(name_)) return;
  frame_pattern pattern(name_);
  try {
    on_disk_ = pattern.frames_on_disk();
  } catch (const std::runtime_error& e) {
    // Kept, not thrown: pattern_ is still set below, and frames() throws this text when it is
    // called.
    listing_error_ = e.what();
  }
  // A file written under a name that holds '#' or "%d" stays readable as itself.
  if (on_disk_.empty() && listing_error_.empty() && is_regular_file(name_)) return;
  pattern_ = std::move(pattern);
}

std::vector<std::int64_t> named_input::frames(const std::optional<frame_range>& range) const {
  if (!listing_error_.empty()) throw std::runtime_error(listing_error_);
  return select_frames(*pattern_, on_disk_, range);
}

}  // namespace zykcommon
