// The export command's staging record, as the tests (and the fuzzer's seeds) write and read
// it: five channels, 34-byte records, the body at 288.
#ifndef ZYKIO_TESTS_ZYK_EXPORT_RECORD_HPP
#define ZYKIO_TESTS_ZYK_EXPORT_RECORD_HPP

#include <zykio/zyk_ifstream.hpp>
#include <zykio/zyk_ostream.hpp>

#include <cstdint>

namespace zyk_test {

struct export_record {
  float position[3] = {};
  float color[3] = {};
  float velocity[3] = {};
  double density = 0;
  std::uint16_t id = 0;

  /// Binds the five channels for writing, as the command binds them.
  void bind_to(zykio::zyk_ostream& stream) const {
    using namespace zykio::data_types;
    stream.bind("Position", position, 3, float32);
    stream.bind("Color", color, 3, float16);
    stream.bind("Velocity", velocity, 3, float16);
    stream.bind("Density", &density, 1, float64);
    stream.bind("ID", &id, 1, uint16);
  }

  /// Binds the five channels of an open file for reading.
  void bind_to(zykio::zyk_ifstream& stream) {
    stream.bind("Position", position, 3);
    stream.bind("Color", color, 3);
    stream.bind("Velocity", velocity, 3);
    stream.bind("Density", &density, 1);
    stream.bind("ID", &id, 1);
  }
};

}  // namespace zyk_test

#endif  // ZYKIO_TESTS_ZYK_EXPORT_RECORD_HPP
