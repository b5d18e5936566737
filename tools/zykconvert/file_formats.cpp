/*
 * Picks a format by the extension of a path and hands out the pair of functions that open a reader
 * and make a writer for it. The small open_ and make_ functions give the formats' own entry points
 * one shared signature, passing on just the options each format uses, so that a row of `formats`
 * can hold them as plain pointers. format_of reduces a path to its lower-case extension and looks
 * it up through format_named. A row compiled out is simply not found, and left_out_reason then
 * supplies the explanation.
 */
#include "file_formats.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "tools/zykconvert/ply/ply_reader.hpp"
#include "tools/zykconvert/ply/ply_writer.hpp"
#if ZYKCONVERT_HAS_VDB
#include "tools/zykconvert/vdb/vdb_points.hpp"
#endif
#include "tools/zykconvert/zyk/zyk_reader.hpp"
#include "tools/zykconvert/zyk/zyk_writer.hpp"

namespace zykconvert {

namespace {

std::unique_ptr<record_source> open_zyk(const std::string& path, const format_options&) {
  return open_zyk_reader(path);
}
// The record count stays unnamed because the ZYK writer is not given it; the other writers are.
std::unique_ptr<record_sink> make_zyk(const output_file& file, const channel_table& table,
                                      std::uint64_t, const format_options& options) {
  return make_zyk_writer(file.path, table, options.threads, options.fast);
}

#if ZYKCONVERT_HAS_VDB
std::unique_ptr<record_source> open_vdb(const std::string& path, const format_options& options) {
  return open_vdb_reader(path, options.threads, options.warn);
}
std::unique_ptr<record_sink> make_vdb(const output_file& file, const channel_table& table,
                                      std::uint64_t count, const format_options& options) {
  return make_vdb_writer(
      file.path, file.name, table, count,
      {options.voxel_size, options.threads, options.narrow_positions, options.warn});
}
#endif

std::unique_ptr<record_source> open_ply(const std::string& path, const format_options& options) {
  return std::make_unique<ply_reader>(path, options.warn);
}
std::unique_ptr<record_sink> make_ply(const output_file& file, const channel_table& table,
                                      std::uint64_t count, const format_options& options) {
  return std::make_unique<ply_writer>(file.path, file.name, table, count, options.ascii_ply);
}

// The formats, in the order messages list them.
const file_format formats[] = {
    {"zyk", open_zyk, make_zyk, nullptr},
#if ZYKCONVERT_HAS_VDB
    {"vdb", open_vdb, make_vdb, "building and writing the points grid"},
#endif
    {"ply", open_ply, make_ply, nullptr},
};

// The extension of the path's file name, lower case, without the dot; empty for none.
std::string extension_of(const std::string& path) {
#if defined(_WIN32)
  const auto separator = path.find_last_of("/\\");
#else
  const auto separator = path.find_last_of('/');
#endif
  const auto dot = path.find_last_of('.');
  // A dot before the last separator belongs to a folder: "run.1/out" has its dot at 3 and its
  // separator at 5, so it has no extension.
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return "";
  // Only the last dot counts: "in.0001.ZYK" gives "zyk". A name ending in a dot gives an empty
  // extension, which format_of turns into nullptr.
  std::string extension = path.substr(dot + 1);
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF, which a plain char of a non-ASCII name can be.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

const file_format* format_named(const std::string& extension) {
  const auto found = std::find_if(std::begin(formats), std::end(formats),
                                  [&](const file_format& f) { return extension == f.extension; });
  // The pointer leads into the static table, so it stays valid for the whole run and two lookups
  // of one format compare equal; parse_options relies on that.
  return found == std::end(formats) ? nullptr : found;
}

const file_format* format_of(const std::string& path) {
  const std::string extension = extension_of(path);
  return extension.empty() ? nullptr : format_named(extension);
}

std::string left_out_reason(const std::string& path) {
#if !ZYKCONVERT_HAS_VDB
  if (extension_of(path) == "vdb") return "this build has no OpenVDB support";
#endif
  static_cast<void>(path);
  return "";
}

std::string known_extensions() {
  std::string text;
  const std::size_t n = std::size(formats);
  for (std::size_t i = 0; i < n; ++i) {
    // The last extension is joined with "or", the ones between with a comma: three rows give
    // ".zyk, .vdb or .ply", two give ".zyk or .ply".
    if (i > 0) text += i + 1 == n ? " or " : ", ";
    text += std::string(".") + formats[i].extension;
  }
  return text;
}

}  // namespace zykconvert
