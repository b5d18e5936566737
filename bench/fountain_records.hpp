#ifndef ZYK_BENCH_FOUNTAIN_RECORDS_HPP
#define ZYK_BENCH_FOUNTAIN_RECORDS_HPP

// The particles the benchmarks write: those of `zykhost --fountain N`, gathered from the
// host's fountain scene by the export command's own steps.

#include <zykio/zyk_write_options.hpp>
#include "plugin/export_record.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace zyk_bench {

/// The count particles of the fountain scene, in particle order, as the command's lookup
/// and gathering find them and its records hold them.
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

/// The same through zyk_ofstream::open(path, options).
void write_records(const std::string& path, const std::vector<export_record>& records,
                   const zykio::zyk_write_options& options);

/// The compressed body's size in a file write_records wrote: the file less its header and
/// the five channels' table.
std::uintmax_t file_body_size(const std::string& path);

}  // namespace zyk_bench

#endif
