// The seed files the three fuzzers' seed writers share (ZYK, PLY and VDB): the export's table
// (zykio/tests/zyk_export_record.hpp) at a few counts and a table of other types and arities,
// each as packed records: positions spread over a few VDB leaves, other bytes varied.
#ifndef ZYK_FUZZ_SEED_FILES_HPP
#define ZYK_FUZZ_SEED_FILES_HPP

#include <zykio/data_types.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zykio/tests/zyk_export_record.hpp"

namespace zyk_fuzz {

struct seed_channel {
  std::string name;
  zykio::data_types::enum_t type;
  std::uint64_t arity;
};

struct seed_file {
  std::string name;  ///< the file's name without its extension
  std::vector<seed_channel> table;
  std::uint64_t count;
};

inline std::vector<seed_file> seed_files() {
  using namespace zykio::data_types;
  std::vector<seed_channel> exported;
  for (const zyk_test::export_channel& c : zyk_test::export_channels) {
    exported.push_back({c.name, c.type, c.arity});
  }
  const std::vector<seed_channel> others = {
      {"Position", float32, 3}, {"small", int8, 2}, {"count", uint32, 1}, {"wide", float64, 3},
      {"grid", int32, 3},       {"h", float16, 1},  {"pair", uint16, 2}};
  return {{"export-3", exported, 3}, {"export-60", exported, 60}, {"others-5", others, 5}};
}

inline std::uint64_t record_size(const std::vector<seed_channel>& table) {
  std::uint64_t size = 0;
  for (const seed_channel& c : table) size += zykio::data_types::sizes[c.type] * c.arity;
  return size;
}

/// The file's records, packed in table order (Position, float32[3], first).
inline std::vector<char> seed_records(const seed_file& file) {
  const std::uint64_t size = record_size(file.table);
  std::vector<char> records(file.count * size);
  for (std::size_t i = 0; i < records.size(); ++i) records[i] = static_cast<char>(i * 37 % 61);
  for (std::uint64_t n = 0; n < file.count; ++n) {
    for (std::uint64_t a = 0; a < 3; ++a) {
      const float p = float((n * 7 + a * 3) % 40) - 20.0f;
      std::memcpy(records.data() + n * size + 4 * a, &p, 4);
    }
  }
  return records;
}

}  // namespace zyk_fuzz

#endif  // ZYK_FUZZ_SEED_FILES_HPP
