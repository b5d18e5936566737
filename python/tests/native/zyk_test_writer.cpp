// zyk_test_writer: writes a ZYK file through zykio's zyk_ofstream, for the Python tests.
//
//   zyk_test_writer OUT COUNT NAME=TYPE[ARITY]:SOURCE ...
//
// Binds one channel per argument, in order: TYPE[ARITY] as parse_data_type reads it, SOURCE
// the bound element type (float, double or uint16). Then writes COUNT records whose values
// come from standard input: per record, per channel, ARITY elements of SOURCE in the
// machine's byte order. Any error is printed as the library's message, with exit status 1.
#include <zykio/zyk_ofstream.hpp>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One record's elements of a channel: `size` bytes, in storage aligned for any source type.
struct channel_values {
  std::vector<double> storage;
  std::size_t size = 0;
};

std::size_t source_size(const std::string& source) {
  if (source == "float") return sizeof(float);
  if (source == "double") return sizeof(double);
  if (source == "uint16") return sizeof(std::uint16_t);
  throw std::invalid_argument("unknown source type \"" + source + "\"");
}

// Binds the channel that `description` describes to `values`, sized for one record when there are
// records (without records, a channel too large to bind allocates nothing here).
void bind_channel(zykio::zyk_ofstream& out, const std::string& description, channel_values& values,
                  std::uint64_t count) {
  const std::size_t equals = description.find('=');
  const std::size_t colon = description.rfind(':');
  if (equals == std::string::npos || colon == std::string::npos || colon < equals) {
    throw std::invalid_argument("expected NAME=TYPE[ARITY]:SOURCE, not \"" + description + "\"");
  }
  const std::string name = description.substr(0, equals);
  const auto [type, arity] =
      zykio::data_types::parse_data_type(description.substr(equals + 1, colon - equals - 1));
  const std::string source = description.substr(colon + 1);
  values.size = arity * source_size(source);
  values.storage.assign(count > 0 ? values.size / sizeof(double) + 1 : 1, 0.0);
  void* data = values.storage.data();
  if (source == "float") {
    out.bind(name, static_cast<const float*>(data), arity, type);
  } else if (source == "double") {
    out.bind(name, static_cast<const double*>(data), arity, type);
  } else {
    out.bind(name, static_cast<const std::uint16_t*>(data), arity, type);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::cerr << "usage: zyk_test_writer OUT COUNT NAME=TYPE[ARITY]:SOURCE ...\n";
    return 2;
  }
  try {
    const std::uint64_t count = std::stoull(argv[2]);
    std::vector<channel_values> channels(static_cast<std::size_t>(argc - 3));
    zykio::zyk_ofstream out;
    for (int i = 3; i < argc; ++i) bind_channel(out, argv[i], channels[i - 3], count);
    out.open(argv[1]);
    for (std::uint64_t r = 0; r < count; ++r) {
      for (channel_values& values : channels) {
        if (std::fread(values.storage.data(), 1, values.size, stdin) != values.size) {
          throw std::runtime_error("standard input ends before record " + std::to_string(r));
        }
      }
      out.write_next_particle();
    }
    out.close();
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
