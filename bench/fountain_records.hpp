// The particles the benchmarks write: those of `zykhost --fountain N`, read back from the
// host's fountain scene and narrowed the way the export command narrows them.
#pragma once

#include <string>
#include <vector>

#include "export_record.hpp"

namespace zyk_bench {

/// The count particles of the fountain scene, in particle order: position, colour (rgbPP)
/// and velocity narrowed to float, opacity (opacityPP) as Density, the low 16 bits of the id.
std::vector<export_record> fountain_records(unsigned int count);

/// The records packed by the stream's own record assembly: the bytes the file's zlib stream
/// holds, export_record_size per record.
std::vector<unsigned char> packed_body(const std::vector<export_record>& records);

/// A fountain of one size: its records and their packed body.
struct fountain_sample {
  unsigned int count = 0;
  std::vector<export_record> records;
  std::vector<unsigned char> body;
};

/// The fountain of count particles. The last sample made is kept, so the benchmarks of one
/// size (and their repetitions) build it once.
const fountain_sample& fountain_sample_of(unsigned int count);

/// Writes the records to a ZYK file at path through zyk_ofstream and the five channels.
void write_records(const std::string& path, const std::vector<export_record>& records);

}  // namespace zyk_bench
