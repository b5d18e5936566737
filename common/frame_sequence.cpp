/*
 * Turns a file name holding a frame field, such as in.####.zyk, into the sorted list of frame
 * numbers to work on. The constructor of frame_pattern splits the name once into the text before
 * the field, the text after it and a width; name() and path() build file names from these parts,
 * and frame_of() reverses them. frames_on_disk() runs frame_of() over the folder's entries, and
 * select_frames() checks the wanted range against that list. A gap in the range is an error, not a
 * skipped frame. Frame numbers span the whole signed 64-bit range, so the arithmetic near its ends
 * is done unsigned.
 */
#include "frame_sequence.hpp"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

#include "option_parser.hpp"
#include "regular_input.hpp"

namespace zykcommon {
namespace {

// Widths past this make names longer than any file system keeps; they are held at it so
// that a long digit run cannot overflow.
constexpr std::size_t max_width = 4096;

// One piece of a file-name part: literal text, or a frame field of `width` digits.
struct name_token {
  // The text as it stands in the pattern, except that "%%" is already reduced to "%". Fields keep
  // theirs too, because a field that is not the last one goes back into the name as plain text.
  std::string text;
  bool field = false;
  // A minimum, counting the minus sign; longer numbers are not cut. Literal text leaves it at 0.
  std::size_t width = 0;
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The pieces of a file-name part: "%%", "%d", "%0Nd", a run of '#', or one other character.
std::vector<name_token> tokenize(std::string_view name) {
  std::vector<name_token> tokens;
  std::size_t i = 0;
  while (i < name.size()) {
    // Both characters are consumed together, so "%%04d" is a literal % followed by "04d"; taken
    // singly, the second % would start a field.
    if (name.compare(i, 2, "%%") == 0) {
      tokens.push_back({"%"});
      i += 2;
    } else if (name.compare(i, 2, "%d") == 0) {
      tokens.push_back({"%d", true, 1});
      i += 2;
    } else if (name.compare(i, 2, "%0") == 0 && i + 2 < name.size() && is_digit(name[i + 2])) {
      std::size_t end = i + 2;
      std::size_t width = 0;
      while (end < name.size() && is_digit(name[end])) {
        width = std::min(width * 10 + static_cast<std::size_t>(name[end] - '0'), max_width);
        ++end;
      }
      if (end < name.size() && name[end] == 'd') {
        tokens.push_back({std::string(name.substr(i, end + 1 - i)), true, width});
        i = end + 1;
      } else {
        // Digits without a closing d, as in "%04x", are no field. Only the % is taken here, and
        // the digits are read again as ordinary characters.
        tokens.push_back({"%"});
        ++i;
      }
    } else if (name[i] == '#') {
      // A run that reaches the end of the name makes the search return npos, which min turns into
      // the name's length.
      const std::size_t end = std::min(name.find_first_not_of('#', i), name.size());
      tokens.push_back({std::string(name.substr(i, end - i)), true, end - i});
      i = end;
    } else {
      tokens.push_back({std::string(1, name[i])});
      ++i;
    }
  }
  return tokens;
}

// The index just past the last separator, or 0 without one, so the folder part keeps its separator
// and folder + name restores the path. Fields are looked for after this point only: a # in a
// folder's name is plain text.
std::size_t folder_end(std::string_view text) {
#if defined(_WIN32)
  const std::size_t cut = text.find_last_of("/\\");
#else
  const std::size_t cut = text.rfind('/');
#endif
  return cut == std::string_view::npos ? 0 : cut + 1;
}

// The index of the last frame field, or tokens.size() when there is none.
std::size_t last_field(const std::vector<name_token>& tokens) {
  for (std::size_t i = tokens.size(); i-- > 0;) {
    if (tokens[i].field) return i;
  }
  return tokens.size();
}

// printf("%0*d", width, frame) for any 64-bit frame.
std::string padded(std::int64_t frame, std::size_t width) {
  const bool negative = frame < 0;
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(frame) : static_cast<std::uint64_t>(frame);
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  const std::size_t used = digits.size() + (negative ? 1 : 0);
  if (used < width) digits.append(width - used, '0');
  if (negative) digits.push_back('-');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// Needs on_disk in ascending order, as frames_on_disk() returns it.
bool frames_exist(const std::vector<std::int64_t>& on_disk, std::int64_t frame) {
  return std::binary_search(on_disk.begin(), on_disk.end(), frame);
}

// The error of a frame of the range that is not among the frames: missing, or a file of
// another kind (a FIFO, a folder) under its name.
sequence_error missing_frame(const frame_pattern& pattern, std::int64_t frame) {
  const std::string path = pattern.path(frame);
  const std::string number = std::to_string(frame);
  if (exists_but_not_regular(path)) {
    return sequence_error(path + ": not a regular file (frame " + number + ")", path);
  }
  return sequence_error(
      path + ": frame " + number + " of the sequence " + pattern.text() + " is missing", path);
}

}  // namespace

// Accepts an optional minus sign and a whole number that fits 64 bits; an empty text or a lone "-"
// gives no value.
std::optional<std::int64_t> read_frame_number(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  std::uint64_t magnitude = 0;
  if (text.empty() || !read_whole_number(text, magnitude)) return std::nullopt;
  const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The negative side reaches one further: 9223372036854775808 is accepted after a minus sign
  // only.
  if (magnitude > limit + (negative ? 1 : 0)) return std::nullopt;
  if (!negative) return static_cast<std::int64_t>(magnitude);
  // The lowest value is returned by name because its magnitude does not fit the signed type and
  // could not be negated after the cast.
  return magnitude == limit + 1 ? std::numeric_limits<std::int64_t>::min()
                                : -static_cast<std::int64_t>(magnitude);
}

frame_range parse_frame_range(std::string_view text, const std::string& option) {
  std::vector<std::int64_t> numbers;
  std::size_t start = 0;
  bool all_numbers = true;
  while (true) {
    const std::size_t colon = text.find(':', start);
    const std::string_view part = text.substr(
        start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    const std::optional<std::int64_t> number = read_frame_number(part);
    if (!number) all_numbers = false;
    // A part that is no number is held as 0 to keep the count; all_numbers rejects the text after
    // the loop. "1:" fails this way, through its empty second part.
    numbers.push_back(number.value_or(0));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (!all_numbers || numbers.size() < 2 || numbers.size() > 3) {
    throw usage_error(option + ": '" + std::string(text) + "' is not A:B or A:B:STEP (integers)");
  }
  frame_range range{numbers[0], numbers[1], numbers.size() == 3 ? numbers[2] : 1};
  if (range.first > range.last || range.step < 1) {
    throw usage_error(option + ": '" + std::string(text) + "' needs A <= B and STEP >= 1");
  }
  return range;
}

bool frame_pattern::names_sequence(std::string_view text) {
  const std::vector<name_token> tokens = tokenize(text.substr(folder_end(text)));
  return last_field(tokens) != tokens.size();
}

frame_pattern::frame_pattern(std::string text) : text_(std::move(text)) {
  const std::size_t cut = folder_end(text_);
  folder_ = text_.substr(0, cut);
  const std::vector<name_token> tokens = tokenize(std::string_view(text_).substr(cut));
  // With several fields the last one counts the frames: "shot##.%04d.zyk" has "shot##." as fixed
  // text and width 4.
  const std::size_t field = last_field(tokens);
  if (field == tokens.size()) {
    throw std::invalid_argument(text_ +
                                ": the file name holds no frame field (a run of # or %04d)");
  }
  for (std::size_t i = 0; i < field; ++i) before_ += tokens[i].text;
  for (std::size_t i = field + 1; i < tokens.size(); ++i) after_ += tokens[i].text;
  width_ = tokens[field].width;
}

std::string frame_pattern::name(std::int64_t frame) const {
  return before_ + padded(frame, width_) + after_;
}

std::string frame_pattern::path(std::int64_t frame) const {
  return folder_ + name(frame);
}

std::optional<std::int64_t> frame_pattern::frame_of(std::string_view file_name) const {
  // Leaves at least one character for the number and keeps the two fixed texts from overlapping.
  // With "in." and ".zyk", the name "in.zyk" passes both comparisons below by sharing its dot, and
  // the length of the middle would wrap around.
  if (file_name.size() <= before_.size() + after_.size()) return std::nullopt;
  if (file_name.compare(0, before_.size(), before_) != 0) return std::nullopt;
  if (file_name.compare(file_name.size() - after_.size(), after_.size(), after_) != 0) {
    return std::nullopt;
  }
  const std::string_view middle =
      file_name.substr(before_.size(), file_name.size() - before_.size() - after_.size());
  const std::optional<std::int64_t> frame = read_frame_number(middle);
  // The number must give back the same name. At width 4, "in.012.zyk" reads as 12, whose name is
  // "in.0012.zyk", so it is refused; a frame thus has one spelling and cannot be listed twice.
  if (!frame || name(*frame) != file_name) return std::nullopt;
  return frame;
}

std::vector<std::int64_t> frame_pattern::frames_on_disk() const {
  namespace fs = std::filesystem;
  const fs::path folder = folder_.empty() ? fs::path(".") : fs::u8path(folder_);
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) {
    // A folder that does not exist holds no frames, which select_frames() reports as an empty
    // sequence; other failures to list it are thrown here.
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
      return {};
    }
    throw std::runtime_error(folder_ + ": cannot list the folder (" + error.message() + ")");
  }
  std::vector<std::int64_t> frames;
  for (const fs::directory_entry& entry : entries) {
    const std::optional<std::int64_t> frame = frame_of(entry.path().filename().u8string());
    // Only a regular file (or a link to one) is a frame: a FIFO opened to be read blocks.
    std::error_code type_error;
    if (frame && entry.is_regular_file(type_error)) frames.push_back(*frame);
  }
  // Directory order is unspecified, while select_frames() takes the first and last entries as the
  // range and searches by bisection.
  std::sort(frames.begin(), frames.end());
  return frames;
}

std::vector<std::int64_t> select_frames(const frame_pattern& pattern,
                                        const std::vector<std::int64_t>& on_disk,
                                        const std::optional<frame_range>& range) {
  if (on_disk.empty()) {
    throw sequence_error(pattern.text() +
                             ": no frame of this sequence exists (the name was taken as a "
                             "frame pattern)",
                         pattern.text());
  }
  // Without a range, everything from the lowest to the highest frame on disk is wanted, so files
  // 1, 2 and 4 fail at 3. The walk relies on first <= last and step >= 1, which
  // parse_frame_range() enforces.
  const frame_range wanted = range.value_or(frame_range{on_disk.front(), on_disk.back(), 1});
  // Walks the range until its end or its first missing frame: never more steps than there
  // are frames on disk, however wide the range.
  std::vector<std::int64_t> frames;
  std::int64_t frame = wanted.first;
  while (true) {
    if (!frames_exist(on_disk, frame)) throw missing_frame(pattern, frame);
    frames.push_back(frame);
    // The distance left, in unsigned arithmetic so that a range of the whole 64 bits holds.
    const std::uint64_t left =
        static_cast<std::uint64_t>(wanted.last) - static_cast<std::uint64_t>(frame);
    // Stops before stepping past the end, so the last number need not be hit or exist: 1:10:4
    // gives 1, 5, 9, and at 9 the distance 1 is less than 4.
    if (left < static_cast<std::uint64_t>(wanted.step)) break;
    frame = static_cast<std::int64_t>(static_cast<std::uint64_t>(frame) +
                                      static_cast<std::uint64_t>(wanted.step));
  }
  return frames;
}

std::vector<std::int64_t> sequence_frames(const frame_pattern& pattern,
                                          const std::optional<frame_range>& range) {
  return select_frames(pattern, pattern.frames_on_disk(), range);
}

}  // namespace zykcommon
