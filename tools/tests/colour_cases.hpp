// zykinfo's tests: colours of each kind the colour rule names (and one it does not), written
// as two particles of a file, with the bytes the preview and the page draw for them.
#ifndef ZYKTOOLS_TESTS_COLOUR_CASES_HPP
#define ZYKTOOLS_TESTS_COLOUR_CASES_HPP

#include <zykio/data_types.hpp>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "zykio/tests/zyk_file_support.hpp"
#include "zykio/tests/zyk_read_test_support.hpp"

namespace zyk_test {

struct colour_case {
  zykio::data_types::enum_t type;
  std::int32_t arity;
  std::vector<double> values[2];  ///< each particle's Color, `arity` values
  bool is_colour;                 ///< whether the rule takes it for a colour
  std::string drawn[2];           ///< "r,g,b" drawn (white for no colour)
};

inline const std::vector<colour_case>& colour_cases() {
  using namespace zykio::data_types;
  static const std::vector<colour_case> cases = {
      {uint8, 3, {{255, 0, 0}, {1, 128, 254}}, true, {"255,0,0", "1,128,254"}},
      {uint8, 4, {{255, 0, 0, 9}, {1, 128, 254, 0}}, true, {"255,0,0", "1,128,254"}},
      {uint16, 3, {{65535, 0, 32768}, {257, 65534, 1}}, true, {"255,0,128", "1,255,0"}},
      {float32, 4, {{1, 0.5, 0, 0.25}, {0.2, 2, -1, 0}}, true, {"255,128,0", "51,255,0"}},
      {int16, 3, {{0, 0, 0}, {1, 0, 1}}, false, {"255,255,255", "255,255,255"}},
      {uint8, 2, {{0, 0}, {7, 7}}, false, {"255,255,255", "255,255,255"}},
  };
  return cases;
}

/// Writes the two particles of `c` at (0, 0, 0) and (10, 10, 0), a float32 Position and the
/// Color of the case, to `path`.
inline std::filesystem::path write_colour_case(const std::filesystem::path& path,
                                               const colour_case& c) {
  using namespace zykio::data_types;
  bytes raw;
  for (int i = 0; i < 2; ++i) {
    const float position[3] = {10.0f * i, 10.0f * i, 0};
    const auto* p = reinterpret_cast<const unsigned char*>(position);
    raw.insert(raw.end(), p, p + 12);
    for (const double v : c.values[i]) {
      unsigned char element[4];
      if (c.type == uint8) element[0] = static_cast<std::uint8_t>(v);
      if (c.type == uint16) {
        const auto u = static_cast<std::uint16_t>(v);
        std::memcpy(element, &u, 2);
      }
      if (c.type == int16) {
        const auto s = static_cast<std::int16_t>(v);
        std::memcpy(element, &s, 2);
      }
      if (c.type == float32) {
        const auto f = static_cast<float>(v);
        std::memcpy(element, &f, 4);
      }
      raw.insert(raw.end(), element, element + sizes[c.type]);
    }
  }
  write_file(path,
             build_file({{"Position", float32, 3, 0}, {"Color", c.type, c.arity, 12}}, 2, raw));
  return path;
}

}  // namespace zyk_test

#endif  // ZYKTOOLS_TESTS_COLOUR_CASES_HPP
