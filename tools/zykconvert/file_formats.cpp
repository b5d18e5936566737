#include "file_formats.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "tools/zykconvert/ply/ply_reader.hpp"
#include "tools/zykconvert/ply/ply_writer.hpp"
#include "tools/zykconvert/vdb/vdb_points.hpp"
#include "tools/zykconvert/zyk/zyk_records.hpp"

namespace zykconvert {

namespace {

std::unique_ptr<record_source> open_zyk(const std::string& path, const format_options&) {
  return open_zyk_reader(path);
}
std::unique_ptr<record_sink> make_zyk(const output_file& file, const channel_table& table,
                                      std::uint64_t, const format_options& options) {
  return make_zyk_writer(file.path, table, options.threads);
}

std::unique_ptr<record_source> open_vdb(const std::string& path, const format_options& options) {
  return open_vdb_reader(path, options.threads, options.warn);
}
std::unique_ptr<record_sink> make_vdb(const output_file& file, const channel_table& table,
                                      std::uint64_t count, const format_options& options) {
  return make_vdb_writer(
      file.path, file.name, table, count,
      {options.voxel_size, options.threads, options.narrow_positions, options.warn});
}

std::unique_ptr<record_source> open_ply(const std::string& path, const format_options&) {
  return std::make_unique<ply_reader>(path);
}
std::unique_ptr<record_sink> make_ply(const output_file& file, const channel_table& table,
                                      std::uint64_t count, const format_options&) {
  return std::make_unique<ply_writer>(file.path, file.name, table, count);
}

// The formats, in the order messages list them.
const file_format formats[] = {
    {"zyk", open_zyk, make_zyk, nullptr},
    {"vdb", open_vdb, make_vdb, "building and writing the points grid"},
    {"ply", open_ply, make_ply, nullptr},
};

}  // namespace

const file_format* format_named(const std::string& extension) {
  const auto found = std::find_if(std::begin(formats), std::end(formats),
                                  [&](const file_format& f) { return extension == f.extension; });
  return found == std::end(formats) ? nullptr : found;
}

const file_format* format_of(const std::string& path) {
  const auto dot = path.find_last_of('.');
  const auto slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return format_named(extension);
}

std::string known_extensions() {
  std::string text;
  const std::size_t n = std::size(formats);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) text += i + 1 == n ? " or " : ", ";
    text += std::string(".") + formats[i].extension;
  }
  return text;
}

}  // namespace zykconvert
