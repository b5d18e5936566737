// zykconvert: a double in its shortest decimal form, for messages.
#ifndef ZYKCONVERT_VDB_SHORTEST_TEXT_HPP
#define ZYKCONVERT_VDB_SHORTEST_TEXT_HPP

#include <charconv>
#include <string>

namespace zykconvert {
namespace vdb {

// The shortest decimal form of `value` that reads back as it: 0.25, 1.52587890625e-05.
inline std::string shortest_text(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

}  // namespace vdb
}  // namespace zykconvert

#endif
