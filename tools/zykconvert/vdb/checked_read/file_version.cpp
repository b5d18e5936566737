#include "file_version.hpp"

#include <openvdb/version.h>

#include <cstring>

namespace zykconvert {
namespace vdb {

std::uint32_t file_format_version(std::istream& in) {
  const std::streampos start = in.tellg();
  // The header opens with the magic number (8 bytes), then the version (4).
  char header[12] = {};
  in.read(header, sizeof header);
  const bool whole = in.gcount() == std::streamsize(sizeof header);
  in.clear();
  in.seekg(start);
  std::int64_t magic = 0;
  std::uint32_t version = 0;
  std::memcpy(&magic, header, sizeof magic);
  std::memcpy(&version, header + sizeof magic, sizeof version);
  return whole && magic == std::int64_t(openvdb::OPENVDB_MAGIC) ? version : 0;
}

}  // namespace vdb
}  // namespace zykconvert
