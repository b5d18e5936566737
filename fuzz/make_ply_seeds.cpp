// Writes the PLY fuzzer's seed corpus into the folder given: the writer's files of
// seed_files.hpp (the export's channels and a table of other types), and small files from
// elsewhere in each of the three encodings.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "seed_files.hpp"
#include "tools/zykconvert/ply/ply_writer.hpp"

namespace {

void write(const std::string& path, const std::string& contents) {
  // Binary mode matters on Windows, where text mode would turn each 0x0A byte of a binary body
  // into two bytes.
  std::ofstream out(path, std::ios::binary);
  out << contents;
}

// Two vertices (x y z float, red uchar, a list) after one face, in `format`.
std::string elsewhere(const std::string& format) {
  std::string text = "ply\nformat " + format +
                     " 1.0\ncomment seed\nelement face 1\nproperty list uchar int vertex_indices\n"
                     "element vertex 2\nproperty float x\nproperty float y\nproperty float z\n"
                     "property uchar red\nproperty list uchar short extra\nproperty double d_0\n"
                     "property double d_1\nend_header\n";
  // The second vertex has a list of length 0 as well as the special values -0, inf and nan.
  if (format == "ascii") return text + "3 0 1 2\n1 2 3 255 2 7 8 0.5 -1\n-0 1e-30 inf 0 0 nan 2\n";
  const bool big = format == "binary_big_endian";
  // Appends one scalar in the chosen byte order. The whole span is reversed for big endian, so
  // each call must pass exactly one value: the short -5, FB FF in memory on a little-endian host,
  // is appended as FF FB. Otherwise the bytes go out in host order, which matches the header only
  // on a little-endian host.
  auto put = [&text, big](const void* data, std::size_t size) {
    std::string bytes(static_cast<const char*>(data), size);
    if (big) bytes.assign(bytes.rbegin(), bytes.rend());
    text += bytes;
  };
  const std::uint8_t three = 3;
  put(&three, 1);
  // From here on, values must follow the header's property order and widths, as nothing in the
  // body marks them: the face takes 1 + 3 * 4 = 13 bytes, each vertex 12 + 1 + 1 + 2 + 16 = 32.
  for (std::int32_t i = 0; i < 3; ++i) put(&i, 4);
  for (int v = 0; v < 2; ++v) {
    for (float f : {1.0f, 2.0f, float(v)}) put(&f, 4);
    const std::uint8_t red = 200, items = 1;
    put(&red, 1);
    put(&items, 1);
    const std::int16_t item = -5;
    put(&item, 2);
    for (double d : {0.5, -1.0}) put(&d, 8);
  }
  return text;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "usage: make_ply_seeds FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  for (const zyk_fuzz::seed_file& seed : zyk_fuzz::seed_files()) {
    zykconvert::channel_table table;
    for (const zyk_fuzz::seed_channel& c : seed.table) table.add(c.name, c.type, c.arity);
    const std::vector<char> records = zyk_fuzz::seed_records(seed);
    const std::string name = seed.name + ".ply";
    zykconvert::ply_writer writer(folder + "/" + name, name, table, seed.count);
    writer.write(records.data(), seed.count);
    writer.finish();
  }
  for (const char* format : {"ascii", "binary_little_endian", "binary_big_endian"}) {
    write(folder + "/" + format + ".ply", elsewhere(format));
  }
  return 0;
}
