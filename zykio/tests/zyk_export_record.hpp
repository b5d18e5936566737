// The export command's channel table and staging record, as the tests (zykio's, zykconvert's)
// and the fuzzer's seeds write and read them: five channels, 34-byte records, the body at 288.
#ifndef ZYKIO_TESTS_ZYK_EXPORT_RECORD_HPP
#define ZYKIO_TESTS_ZYK_EXPORT_RECORD_HPP

#include <zykio/zyk_ifstream.hpp>
#include <zykio/zyk_ofstream.hpp>
#include <zykio/zyk_ostream.hpp>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace zyk_test {

/// One channel of the export's table.
struct export_channel {
  const char* name;
  zykio::data_types::enum_t type;
  std::uint64_t arity;
};

/// The export's channel table, in file order (a test checks it against the plug-in's files).
inline constexpr export_channel export_channels[] = {{"Position", zykio::data_types::float32, 3},
                                                     {"Color", zykio::data_types::float16, 3},
                                                     {"Velocity", zykio::data_types::float16, 3},
                                                     {"Density", zykio::data_types::float64, 1},
                                                     {"ID", zykio::data_types::uint16, 1}};

struct export_record {
  float position[3] = {};
  float color[3] = {};
  float velocity[3] = {};
  double density = 0;
  std::uint16_t id = 0;

  /// Binds the five channels for writing, as the command binds them.
  void bind_to(zykio::zyk_ostream& stream) const {
    const export_channel* c = export_channels;
    stream.bind(c[0].name, position, c[0].arity, c[0].type);
    stream.bind(c[1].name, color, c[1].arity, c[1].type);
    stream.bind(c[2].name, velocity, c[2].arity, c[2].type);
    stream.bind(c[3].name, &density, c[3].arity, c[3].type);
    stream.bind(c[4].name, &id, c[4].arity, c[4].type);
  }

  /// Binds the five channels of an open file for reading.
  void bind_to(zykio::zyk_ifstream& stream) {
    const export_channel* c = export_channels;
    stream.bind(c[0].name, position, c[0].arity);
    stream.bind(c[1].name, color, c[1].arity);
    stream.bind(c[2].name, velocity, c[2].arity);
    stream.bind(c[3].name, &density, c[3].arity);
    stream.bind(c[4].name, &id, c[4].arity);
  }
};

/// Writes the records to a file at path through open(path), bound as the command binds
/// them; returns path.
inline std::filesystem::path write_export_file(const std::filesystem::path& path,
                                               const std::vector<export_record>& records) {
  export_record p;
  zykio::zyk_ofstream stream;
  p.bind_to(stream);
  stream.open(path.string());
  for (const export_record& record : records) {
    p = record;
    stream.write_next_particle();
  }
  stream.close();
  return path;
}

}  // namespace zyk_test

#endif  // ZYKIO_TESTS_ZYK_EXPORT_RECORD_HPP
