// libFuzzer entry for the reader: any bytes, read as a ZYK file, must give records or one
// zyk_read_error, never a crash, a hang or unbounded memory.
#include <zykio/zyk_element.hpp>
#include <zykio/zyk_ifstream.hpp>

#include <cstddef>
#include <cstdint>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
  // Odd sizes also accept unclosed files, so both ways of opening are explored.
  const zykio::zyk_read_options options{size % 2 == 1};
  zykio::zyk_ifstream in;
  try {
    in.open(stream, "fuzz.zyk", options);
    std::vector<std::vector<double>> storage;
    bind_what_fits(in, storage);
    for (int i = 0; i < 1000 && in.read_next_particle(); ++i) {
    }
    std::vector<char> batch(1 << 16);
    const std::uint64_t per_batch = in.record_size() > 0 && in.record_size() <= batch.size()
                                        ? batch.size() / in.record_size()
                                        : 0;
    volatile double sink = 0;
    for (int i = 0; i < 4 && per_batch > 0; ++i) {
      const std::uint64_t got = in.read_records(batch.data(), per_batch);
      if (got == 0) break;
      sink = sink + sum_elements(in.get_layout(), batch.data(), got);
    }
    in.skip_to_end();
  } catch (const zykio::zyk_read_error&) {
  }
  return 0;
}
