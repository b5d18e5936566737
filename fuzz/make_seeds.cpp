// Writes a few small valid ZYK files into the folder given as the only argument: the seed
// corpus of the reader's fuzzer.
#include <zykio/zyk_ofstream.hpp>

#include <cstdint>
#include <iostream>
#include <string>

#include "zykio/tests/zyk_export_record.hpp"

namespace {

void write_export(const std::string& path, int count) {
  zyk_test::export_record record;
  zykio::zyk_ofstream stream;
  // Binding comes before open, and the loop then refills the same record in place, since
  // write_next_particle takes no arguments. The record is declared before the stream and so
  // outlives it.
  record.bind_to(stream);
  stream.open(path);
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < 3; ++k) {
      record.position[k] = 0.5f * i - k;
      // Cycles through 0, 1/3, 2/3 and 1: particle 2 gets 2/3, 1 and 0.
      record.color[k] = (i + k) % 4 / 3.0f;
      // The + 1 keeps the divisor from being zero for the first particle.
      record.velocity[k] = 1.0f / (i + k + 1);
    }
    record.density = i * 0.125;
    record.id = static_cast<std::uint16_t>(i);
    stream.write_next_particle();
  }
  stream.close();
}

// Channels of several types and arities, one of them at an odd offset.
void write_mixed(const std::string& path, int count) {
  float half_value;
  double wide[4];
  std::uint16_t small[2];
  zykio::zyk_ofstream stream;
  stream.bind("h", &half_value, 1, zykio::data_types::float16);
  stream.bind("w", wide, 4, zykio::data_types::float64);
  stream.bind("u", small, 2, zykio::data_types::uint64);
  // Shares its variable with "u", so small[0] feeds two channels of different types.
  stream.bind("i", small, 1, zykio::data_types::int32);
  stream.open(path);
  for (int i = 0; i < count; ++i) {
    half_value = i * 1.5f;
    for (int k = 0; k < 4; ++k) wide[k] = i * k;
    small[0] = static_cast<std::uint16_t>(i * 1000);
    // Starts at the top of the 16-bit range and counts down, giving values too large for a signed
    // 16-bit integer.
    small[1] = static_cast<std::uint16_t>(65535 - i);
    stream.write_next_particle();
  }
  stream.close();
}

// With nothing bound before open, the particles carry no values, only their number.
void write_no_channels(const std::string& path, int count) {
  zykio::zyk_ofstream stream;
  stream.open(path);
  for (int i = 0; i < count; ++i) stream.write_next_particle();
  stream.close();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "usage: zyk_fuzz_seeds FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  try {
    write_export(folder + "/export-20", 20);
    // A count of 0 skips the loop, so the file is opened and closed without a particle.
    write_export(folder + "/export-0", 0);
    write_mixed(folder + "/mixed-10", 10);
    write_no_channels(folder + "/no-channels-3", 3);
  } catch (const std::exception& e) {
    // A failure ends the run with status 1, apart from 2 for wrong usage; seeds finished earlier
    // stay in the folder.
    std::cerr << "zyk_fuzz_seeds: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
