/*
 * Keeps its own offset beside the stream's and measures each read or move against the end found at
 * construction. Reads made directly on the stream leave that offset behind until resync() is
 * called.
 */
#include "checked_input.hpp"

#include "damaged_grid.hpp"

namespace zykconvert {
namespace vdb {

namespace {

const char* const truncated = "truncated (the file ends inside its grids)";

}  // namespace

checked_input::checked_input(std::istream& in) : in(in) {
  const std::streamoff start = in.tellg();
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(start, std::ios::beg);
  if (!in || start < 0 || size < start) throw damaged_grid("cannot read the VDB file (no size)");
  at = static_cast<std::uint64_t>(start);
  end = static_cast<std::uint64_t>(size);
}

void checked_input::need(std::uint64_t bytes) const {
  // Compared with what is left, not as at + bytes, which a huge damaged length could wrap round.
  if (bytes > remaining()) throw damaged_grid(truncated);
}

void checked_input::read(void* to, std::uint64_t bytes) {
  need(bytes);
  in.read(static_cast<char*>(to), static_cast<std::streamsize>(bytes));
  if (!in) throw damaged_grid(truncated);
  at += bytes;
}

void checked_input::skip(std::uint64_t bytes) {
  // Seeking past a file's end need not fail, so the stream's state alone would not show it.
  need(bytes);
  in.seekg(static_cast<std::streamoff>(bytes), std::ios::cur);
  if (!in) throw damaged_grid(truncated);
  at += bytes;
}

void checked_input::seek_to(std::uint64_t position) {
  if (position > end) throw damaged_grid(truncated);
  in.seekg(static_cast<std::streamoff>(position), std::ios::beg);
  if (!in) throw damaged_grid(truncated);
  at = position;
}

void checked_input::resync() {
  // A failed stream counts as -1, refused below before the cast to unsigned.
  const std::streamoff now = in ? std::streamoff(in.tellg()) : std::streamoff(-1);
  if (now < 0 || std::uint64_t(now) > end) throw damaged_grid(truncated);
  at = static_cast<std::uint64_t>(now);
}

}  // namespace vdb
}  // namespace zykconvert
