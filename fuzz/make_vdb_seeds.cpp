// Writes the VDB fuzzer's seed corpus into the folder given: the files of seed_files.hpp (the
// export's channels, a few points and 60 over several leaves, and a table of other types and
// arities) as zykconvert's VDB writer makes them.
#include <iostream>
#include <string>
#include <vector>

#include "seed_files.hpp"
#include "tools/zykconvert/vdb/vdb_points.hpp"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "usage: make_vdb_seeds FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  for (const zyk_fuzz::seed_file& seed : zyk_fuzz::seed_files()) {
    zykconvert::channel_table table;
    for (const zyk_fuzz::seed_channel& c : seed.table) table.add(c.name, c.type, c.arity);
    const std::vector<char> records = zyk_fuzz::seed_records(seed);
    const std::string path = folder + "/" + seed.name + ".vdb";
    const auto writer = zykconvert::make_vdb_writer(path, path, table, seed.count, {});
    writer->write(records.data(), seed.count);
    writer->finish();
  }
  return 0;
}
