// Binds three channels to a stream that keeps its records in memory, writes one particle and
// checks the record; then writes a file at argv[1] with fast compression on one thread and
// on two (linking whatever deflate the package was built with) and reads it back. Exits 0
// when everything matches, 1 otherwise.
#include <zykio/data_types.hpp>
#include <zykio/zyk_ifstream.hpp>
#include <zykio/zyk_layout.hpp>
#include <zykio/zyk_ofstream.hpp>
#include <zykio/zyk_ostream.hpp>
#include <zykio/zyk_write_options.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

class memory_stream : public zykio::zyk_ostream {
 public:
  std::vector<std::string> records;
  const zykio::zyk_layout& channels() const { return layout; }

 private:
  void write_impl(const char* record) override {
    records.emplace_back(record, static_cast<std::size_t>(layout.size()));
  }
};

int failures = 0;

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "zykio_consumer: %s\n", what);
    ++failures;
  }
}

// Writes 100000 fast-compressed particles with the given threads and reads them back.
void write_and_read_fast(const std::string& path, unsigned threads) {
  float x = 0;
  zykio::zyk_ofstream out;
  out.bind("x", &x, 1, zykio::data_types::float32);
  zykio::zyk_write_options options;
  options.threads = threads;
  options.compression = zykio::zyk_compression::fast;
  out.open(path, options);
  for (int i = 0; i < 100000; ++i) {
    x = static_cast<float>(i % 977);
    out.write_next_particle();
  }
  out.close();

  zykio::zyk_ifstream in;
  in.open(path);
  in.bind("x", &x, 1);
  int read = 0;
  bool same = true;
  while (in.read_next_particle()) same = same && x == static_cast<float>(read++ % 977);
  in.close();
  check(read == 100000 && same, threads == 1 ? "fast file, one thread" : "fast file, two threads");
}

}  // namespace

int main(int argc, char* argv[]) {
  namespace data_types = zykio::data_types;

  const auto parsed = data_types::parse_data_type("float16[3]");
  check(parsed.first == data_types::float16 && parsed.second == 3, "parse_data_type");
  check(std::strcmp(data_types::names[data_types::uint16], "uint16") == 0, "names");

  float position[3] = {1.0f, 2.0f, 3.0f};
  float color[3] = {1.0f, 0.5f, 0.25f};
  std::uint16_t id = 42;
  memory_stream stream;
  stream.bind("Position", position, 3, data_types::float32);
  stream.bind("Color", color, 3, data_types::float16);
  stream.bind("ID", &id, 1, data_types::uint16);
  check(stream.channels().size() == 20, "record size");
  check(stream.channels().get_channel("ID").offset == 18, "ID offset");

  stream.write_next_particle();
  check(stream.records.size() == 1 && stream.records[0].size() == 20, "one 20-byte record");
  if (failures == 0) {
    std::uint16_t first_color;
    std::uint16_t stored_id;
    std::memcpy(&first_color, stream.records[0].data() + 12, 2);
    std::memcpy(&stored_id, stream.records[0].data() + 18, 2);
    check(first_color == 0x3C00, "Color[0] as half");
    check(stored_id == 42, "ID");
  }

  if (argc > 1) {
    write_and_read_fast(argv[1], 1);
    write_and_read_fast(argv[1], 2);
  }

  if (failures != 0) return 1;
  std::printf("zykio_consumer: ok (fast compression: %s)\n", zykio::fast_compression_name());
  return 0;
}
