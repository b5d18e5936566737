// libFuzzer entry for zykconvert's PLY reader: any bytes, read as a PLY file, must give
// records or one conversion_error, never a crash, a hang or unbounded memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tools/zykconvert/ply/ply_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
  try {
    zykconvert::ply_reader reader(stream, "fuzz.ply");
    const std::uint64_t record_size = reader.channels().record_size();
    // Batches of at most 64 KiB; odd sizes read one record at a time.
    const std::uint64_t batch =
        size % 2 == 1 ? 1 : std::max<std::uint64_t>(1, (std::uint64_t{1} << 16) / record_size);
    std::vector<char> buffer(batch * record_size);
    while (reader.read(buffer.data(), batch) > 0) {
    }
  } catch (const zykconvert::conversion_error&) {
  }
  return 0;
}
