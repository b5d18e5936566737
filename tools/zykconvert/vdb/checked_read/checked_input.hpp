// zykconvert: reads from a VDB file's stream that never go past its end. Every read and skip
// is measured against the file's size first, so that a damaged length is refused before
// anything is allocated or read for it.
#ifndef ZYKCONVERT_VDB_CHECKED_INPUT_HPP
#define ZYKCONVERT_VDB_CHECKED_INPUT_HPP

#include <cstdint>
#include <istream>

namespace zykconvert {
namespace vdb {

class checked_input {
 public:
  /// `in` must be seekable; reading starts where it stands.
  explicit checked_input(std::istream& in);

  std::istream& stream() { return in; }
  std::uint64_t position() const { return at; }
  std::uint64_t remaining() const { return end - at; }

  /// Reads `bytes` bytes to `to`; throws damaged_grid when the file ends first.
  void read(void* to, std::uint64_t bytes);
  /// Moves `bytes` bytes on, with the same check.
  void skip(std::uint64_t bytes);
  /// Moves to `position` in the file (not past its end).
  void seek_to(std::uint64_t position);
  /// Takes up the stream's position after someone else read from it; throws damaged_grid
  /// when that read failed.
  void resync();

  template <typename T>
  T read_value() {
    T value{};
    read(&value, sizeof value);
    return value;
  }

 private:
  void need(std::uint64_t bytes) const;

  std::istream& in;
  std::uint64_t at = 0;
  std::uint64_t end = 0;
};

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_CHECKED_INPUT_HPP
