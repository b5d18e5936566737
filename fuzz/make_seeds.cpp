// Writes a few small valid ZYK files into the folder given as the only argument: the seed
// corpus of the reader's fuzzer: the files of seed_files.hpp, and the ZYK reader's own (no
// record, 64-bit integers at an odd offset, no channel).
#include <zykio/zyk_element.hpp>
#include <zykio/zyk_ofstream.hpp>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "seed_files.hpp"
#include "zykio/tests/zyk_export_record.hpp"

namespace {

// A seed file of seed_files.hpp, its records written packed as they are.
void write_seed(const std::string& path, const zyk_fuzz::seed_file& seed) {
  zykio::zyk_ofstream stream;
  const unsigned char zero[8] = {};
  for (const zyk_fuzz::seed_channel& c : seed.table) {
    // Bound to nothing: write_records takes the packed records.
    zykio::visit_element(c.type, zero, [&](auto v) {
      stream.bind(c.name, static_cast<const decltype(v)*>(nullptr), c.arity, c.type);
      return 0;
    });
  }
  stream.open(path);
  const std::vector<char> records = zyk_fuzz::seed_records(seed);
  stream.write_records(records.data(), seed.count);
  stream.close();
}

// The export's channels without a record.
void write_empty_export(const std::string& path) {
  zyk_test::export_record record;
  zykio::zyk_ofstream stream;
  record.bind_to(stream);
  stream.open(path);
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
    for (const zyk_fuzz::seed_file& seed : zyk_fuzz::seed_files()) {
      write_seed(folder + "/" + seed.name, seed);
    }
    write_empty_export(folder + "/export-0");
    write_mixed(folder + "/mixed-10", 10);
    write_no_channels(folder + "/no-channels-3", 3);
  } catch (const std::exception& e) {
    std::cerr << "zyk_fuzz_seeds: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
