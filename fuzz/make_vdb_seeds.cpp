// Writes the VDB fuzzer's seed corpus into the folder given: files zykconvert's VDB writer
// makes from the export's channels (a few points, and 60 over several leaves) and from a
// table of other types and arities.
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tools/zykconvert/vdb/vdb_points.hpp"

namespace {

// `count` records of `table` with positions spread over a few leaves and other bytes
// varied, written to `path`.
void write(const std::string& path, const zykconvert::channel_table& table, std::uint64_t count) {
  std::vector<char> records(count * table.record_size());
  for (std::size_t i = 0; i < records.size(); ++i) records[i] = static_cast<char>(i * 37 % 61);
  const zykconvert::channel& position = *table.find("Position");
  for (std::uint64_t n = 0; n < count; ++n) {
    for (int a = 0; a < 3; ++a) {
      const float p = float((n * 7 + std::uint64_t(a) * 3) % 40) - 20.0f;
      std::memcpy(records.data() + n * table.record_size() + position.offset + 4 * a, &p, 4);
    }
  }
  const auto writer = zykconvert::make_vdb_writer(path, path, table, count, {});
  writer->write(records.data(), count);
  writer->finish();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "usage: make_vdb_seeds FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  using namespace zykio::data_types;
  zykconvert::channel_table exported;
  exported.add("Position", float32, 3);
  exported.add("Color", float16, 3);
  exported.add("Velocity", float16, 3);
  exported.add("Density", float64, 1);
  exported.add("ID", uint16, 1);
  write(folder + "/export-3.vdb", exported, 3);
  write(folder + "/export-60.vdb", exported, 60);
  zykconvert::channel_table others;
  others.add("Position", float32, 3);
  others.add("small", int8, 2);
  others.add("count", uint32, 1);
  others.add("wide", float64, 3);
  others.add("grid", int32, 3);
  write(folder + "/others-5.vdb", others, 5);
  return 0;
}
