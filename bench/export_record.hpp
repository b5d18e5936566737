// The export command's staging record and its five channels, as the benchmarks write them.
//
//   channel    caller type   stored as   offset   bytes
//   Position   3 x float     float32     0        12
//   Color      3 x float     float16     12        6
//   Velocity   3 x float     float16     18        6
//   Density    1 x double    float64     24        8
//   ID         1 x uint16    uint16      32        2      record: 34 bytes
#pragma once

#include <zykio/zyk_ostream.hpp>

#include <cstddef>
#include <cstdint>

namespace zyk_bench {

/// One particle in the caller's types, the fields the stream reads at every record.
struct export_record {
  float position[3] = {};
  float color[3] = {};
  float velocity[3] = {};
  double density = 0;
  std::uint16_t id = 0;
};

/// The size of one packed record of the five channels.
inline constexpr std::size_t export_record_size = 34;

/// Binds the five channels of the export to the fields of staging, in the export's order.
inline void bind_export_channels(zykio::zyk_ostream& stream, export_record& staging) {
  namespace data_types = zykio::data_types;
  stream.bind("Position", staging.position, 3, data_types::float32);
  stream.bind("Color", staging.color, 3, data_types::float16);
  stream.bind("Velocity", staging.velocity, 3, data_types::float16);
  stream.bind("Density", &staging.density, 1, data_types::float64);
  stream.bind("ID", &staging.id, 1, data_types::uint16);
}

}  // namespace zyk_bench
