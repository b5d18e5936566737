// libFuzzer entry for zykconvert's VDB reader: any bytes, read as a VDB file, must give
// records or one conversion_error, never a crash, a hang or unbounded memory. OpenVDB itself
// is not instrumented; the reader's checks around it are.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tools/zykconvert/conversion_error.hpp"
#include "tools/zykconvert/vdb/vdb_points.hpp"

// OpenVDB's warnings about damaged inputs kept with their read (and dropped), as zykconvert
// keeps them; the memory bound of each read is linked in (zykconvert_vdb_memory_bound).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zykconvert::route_openvdb_log();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
  try {
    const auto reader =
        zykconvert::open_vdb_reader(stream, "fuzz.vdb", 1, [](const std::string&) {});
    const std::uint64_t record_size = reader->channels().record_size();
    const std::uint64_t batch = std::max<std::uint64_t>(
        1, (std::uint64_t{1} << 16) / std::max<std::uint64_t>(record_size, 1));
    std::vector<char> buffer(batch * record_size);
    while (reader->read(buffer.data(), batch) > 0) {
    }
  } catch (const zykconvert::conversion_error&) {
  }
  return 0;
}
