#include "frame_name.h"

#include <cstdio>
#include <vector>

namespace zykhost {

std::string with_frame_number(const std::string& argument, int frame) {
  const std::size_t end = argument.find_last_of('#');
  if (end == std::string::npos) return argument;
  std::size_t start = end;
  while (start > 0 && argument[start - 1] == '#') --start;
  const std::size_t width = end - start + 1;
  // Room for the padding or for the widest int, sign and terminating zero included.
  std::vector<char> number(width + 16);
  std::snprintf(number.data(), number.size(), "%0*d", static_cast<int>(width), frame);
  return argument.substr(0, start) + number.data() + argument.substr(end + 1);
}

}  // namespace zykhost
