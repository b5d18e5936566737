// libFuzzer entry for the reader: any bytes, read as a ZYK file, must give records or one
// zyk_read_error, never a crash, a hang or unbounded memory. Each input is read twice, on
// the default road (ISA-L's inflate where zykio is built with it) and on zlib's: the two
// must give the same records and the same message, else the fuzzer aborts.
#include <zykio/zyk_element.hpp>
#include <zykio/zyk_ifstream.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Binds the channel as T when the reader lets it; tells whether it did.
template <class T>
bool try_bind(zykio::zyk_ifstream& in, const std::string& name, void* data, std::uint64_t arity) {
  try {
    in.bind(name, static_cast<T*>(data), arity);
    return true;
  } catch (const std::logic_error&) {
    return false;
  }
}

// Elements of caller storage the harness allocates at most: a table may claim arities up to
// 2^31 - 1, and a caller sizes its variables from what it expects, not from the file.
constexpr std::uint64_t storage_budget = std::uint64_t{1} << 20;

// Binds every channel that some caller type can take (within the storage budget), trying
// the types in an order that rotates with the channel, so that each converter gets its turn.
void bind_what_fits(zykio::zyk_ifstream& in, std::vector<std::vector<double>>& storage) {
  const zykio::zyk_layout& layout = in.get_layout();
  storage.resize(layout.num_channels());
  std::uint64_t budget = storage_budget;
  for (std::uint64_t i = 0; i < layout.num_channels(); ++i) {
    const std::string& name = layout.get_channel_name(i);
    const std::uint64_t arity = layout.get_channel(name).arity;
    if (arity > budget) continue;
    budget -= arity;
    storage[i].resize(arity);
    void* data = storage[i].data();
    for (std::uint64_t attempt = 0; attempt < 3; ++attempt) {
      const std::uint64_t which = (i + attempt) % 3;
      if ((which == 0 && try_bind<float>(in, name, data, arity)) ||
          (which == 1 && try_bind<double>(in, name, data, arity)) ||
          (which == 2 && try_bind<std::uint16_t>(in, name, data, arity))) {
        break;
      }
    }
  }
}

// A running hash of bytes (FNV-1a), to compare what the two roads gave.
void mix(std::uint64_t& hash, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
}

// Adds up every element of `records` records at `batch`, whatever the channel types.
double sum_elements(const zykio::zyk_layout& layout, const char* batch, std::uint64_t records) {
  double sum = 0;
  for (std::uint64_t r = 0; r < records; ++r) {
    const char* record = batch + r * layout.size();
    for (std::uint64_t i = 0; i < layout.num_channels(); ++i) {
      const auto& channel = layout.get_channel(layout.get_channel_name(i));
      for (std::uint64_t j = 0; j < channel.arity; ++j) {
        sum += zykio::element_as_double(
            channel.type, record + channel.offset + j * zykio::data_types::sizes[channel.type]);
      }
    }
  }
  return sum;
}

// Reads the input as a caller would; returns the records' hash, the counts and the message.
std::string read_all(const std::uint8_t* data, std::size_t size, bool with_zlib) {
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
  zykio::zyk_read_options options;
  // Odd sizes also accept unclosed files, so both ways of opening are explored.
  options.allow_unclosed = size % 2 == 1;
  options.inflate_with_zlib = with_zlib;
  zykio::zyk_ifstream in;
  std::uint64_t hash = 0xcbf29ce484222325ull;
  std::string message;
  try {
    in.open(stream, "fuzz.zyk", options);
    std::vector<std::vector<double>> storage;
    bind_what_fits(in, storage);
    for (int i = 0; i < 1000 && in.read_next_particle(); ++i) {
      for (const std::vector<double>& values : storage) {
        mix(hash, values.data(), values.size() * sizeof(double));
      }
    }
    std::vector<char> batch(1 << 16);
    const std::uint64_t per_batch = in.record_size() > 0 && in.record_size() <= batch.size()
                                        ? batch.size() / in.record_size()
                                        : 0;
    volatile double sink = 0;
    for (int i = 0; i < 4 && per_batch > 0; ++i) {
      const std::uint64_t got = in.read_records(batch.data(), per_batch);
      if (got == 0) break;
      mix(hash, batch.data(), got * in.record_size());
      sink = sink + sum_elements(in.get_layout(), batch.data(), got);
    }
    in.skip_to_end();
  } catch (const zykio::zyk_read_error& e) {
    message = e.what();
  }
  return std::to_string(hash) + " " + std::to_string(in.records_read()) + " " +
         std::to_string(in.stream_ended()) + " " + message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string isal = read_all(data, size, false);
  const std::string zlib = read_all(data, size, true);
  if (isal != zlib) {
    std::fprintf(stderr, "the roads differ:\n  default: %s\n  zlib:    %s\n", isal.c_str(),
                 zlib.c_str());
    std::abort();
  }
  return 0;
}
