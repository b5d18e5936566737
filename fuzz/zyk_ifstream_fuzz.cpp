// libFuzzer entry for the reader: any bytes, read as a ZYK file, must give records or one
// zyk_read_error, never a crash, a hang or unbounded memory.
#include <zykio/zyk_ifstream.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Binds every channel that some caller type can take, trying the types in an order that
// rotates with the channel, so that each converter gets its turn.
void bind_what_fits(zykio::zyk_ifstream& in, std::vector<std::vector<double>>& storage) {
  using zykio::data_types::traits;
  const zykio::zyk_layout& layout = in.get_layout();
  storage.resize(layout.num_channels());
  for (std::uint64_t i = 0; i < layout.num_channels(); ++i) {
    const std::string& name = layout.get_channel_name(i);
    const zykio::detail::zyk_channel& channel = layout.get_channel(name);
    storage[i].resize(channel.arity);
    for (std::uint64_t attempt = 0; attempt < 3; ++attempt) {
      const std::uint64_t which = (i + attempt) % 3;
      void* data = storage[i].data();
      if (which == 0 && zykio::detail::is_compatible(traits<float>::data_type(), channel.type)) {
        in.bind(name, static_cast<float*>(data), channel.arity);
        break;
      }
      if (which == 1 && zykio::detail::is_compatible(traits<double>::data_type(), channel.type)) {
        in.bind(name, static_cast<double*>(data), channel.arity);
        break;
      }
      if (which == 2 &&
          zykio::detail::is_compatible(traits<std::uint16_t>::data_type(), channel.type)) {
        in.bind(name, static_cast<std::uint16_t*>(data), channel.arity);
        break;
      }
    }
  }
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
    for (int i = 0; i < 4 && per_batch > 0 && in.read_records(batch.data(), per_batch) > 0; ++i) {
    }
    while (in.skip_records(std::numeric_limits<std::uint64_t>::max()) > 0) {
    }
  } catch (const zykio::zyk_read_error&) {
  }
  return 0;
}
