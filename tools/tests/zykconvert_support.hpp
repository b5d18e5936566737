// Helpers for zykconvert's tests: run the built tool (its path compiled in as
// ZYKCONVERT_PATH), write ZYK files of any channel types, read a ZYK file's table and records
// back with the library's reader.
#pragma once

#include <zykio/zyk_ifstream.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "zykio/tests/zyk_export_record.hpp"
#include "zykio/tests/zyk_file_support.hpp"
#include "zykio/tests/zyk_read_test_support.hpp"

#include "tool_process.hpp"

#if !defined(ZYKCONVERT_HAS_VDB)
#error "ZYKCONVERT_HAS_VDB must be 0 or 1, as for zykconvert"
#endif

namespace zyk_test {

// The VDB format is built where OpenVDB is found (not in the Windows cross build).
constexpr bool has_vdb = ZYKCONVERT_HAS_VDB;
constexpr const char* no_vdb = "this build has no OpenVDB support";

// The sanitizers' settings for a zykconvert run: leaks inside OpenVDB's own reader (on
// damaged files) are not ours, nor, under ThreadSanitizer, the threading library's own
// hand-overs (tbb.tsan.supp, for the tests that define ZYKCONVERT_TSAN_SUPPRESSIONS).
inline std::vector<std::string> zykconvert_environment() {
  std::vector<std::string> environment = {std::string("LSAN_OPTIONS=suppressions=") +
                                          ZYKCONVERT_LSAN_SUPPRESSIONS + ":print_suppressions=0"};
#if defined(ZYKCONVERT_TSAN_SUPPRESSIONS)
  environment.push_back(std::string("TSAN_OPTIONS=suppressions=") + ZYKCONVERT_TSAN_SUPPRESSIONS);
#endif
  return environment;
}

// Runs zykconvert with `args`, standard output and error captured in `dir` (or on a terminal,
// as `output` says).
inline tool_result run_zykconvert(const std::filesystem::path& dir,
                                  const std::vector<std::string>& args,
                                  tool_output output = tool_output::files) {
  std::vector<std::string> argv = {ZYKCONVERT_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  tool_run_options options;
  options.environment = zykconvert_environment();
  options.output = output;
  return run_tool(argv, dir, options);
}

// A channel of a table: name, type code, arity.
struct column {
  std::string name;
  std::int32_t type;
  std::int32_t arity;
  bool operator==(const column& o) const {
    return name == o.name && type == o.type && arity == o.arity;
  }
};

inline void PrintTo(const column& c, std::ostream* os) {
  *os << c.name << " " << zykio::data_types::names[c.type] << "[" << c.arity << "]";
}

struct zyk_contents {
  std::vector<column> table;
  std::vector<bytes> records;
};

// The export's channel table (zyk_export_record.hpp) as columns.
inline std::vector<column> export_table() {
  std::vector<column> table;
  for (const export_channel& c : export_channels) {
    table.push_back({c.name, c.type, static_cast<std::int32_t>(c.arity)});
  }
  return table;
}

inline std::size_t record_size(const std::vector<column>& table) {
  std::size_t size = 0;
  for (const column& c : table) size += zykio::data_types::sizes[c.type] * c.arity;
  return size;
}

// A ZYK file with the table and the records (each record_size(table) bytes).
inline void write_zyk(const std::filesystem::path& path, const zyk_contents& contents) {
  std::vector<entry> entries;
  std::int32_t offset = 0;
  for (const column& c : contents.table) {
    entries.push_back({c.name, c.type, c.arity, offset});
    offset += static_cast<std::int32_t>(zykio::data_types::sizes[c.type] * c.arity);
  }
  bytes raw;
  for (const bytes& r : contents.records) raw.insert(raw.end(), r.begin(), r.end());
  write_file(path, build_file(entries, static_cast<std::int64_t>(contents.records.size()), raw));
}

// The table and every record of a ZYK file, read by zykio's reader (which checks the body).
inline zyk_contents read_zyk(const std::filesystem::path& path) {
  zykio::zyk_ifstream in;
  in.open(path.string());
  zyk_contents contents;
  const zykio::zyk_layout& layout = in.get_layout();
  for (std::uint64_t i = 0; i < layout.num_channels(); ++i) {
    const std::string& name = layout.get_channel_name(i);
    const auto& c = layout.get_channel(name);
    contents.table.push_back({name, c.type, static_cast<std::int32_t>(c.arity)});
  }
  while (const char* record = in.read_next_record()) {
    contents.records.emplace_back(record, record + in.record_size());
  }
  return contents;
}

inline std::vector<bytes> sorted(std::vector<bytes> records) {
  std::sort(records.begin(), records.end());
  return records;
}

}  // namespace zyk_test
