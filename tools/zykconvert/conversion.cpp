#include "conversion.hpp"

#include "tools/common/replacing_file.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "batch_reader.hpp"
#include "channel_table.hpp"
#include "ply_reader.hpp"
#include "ply_writer.hpp"
#include "progress_line.hpp"
#include "vdb_points.hpp"
#include "zyk_records.hpp"

namespace zykconvert {

namespace {

// Bytes of records read and written at once.
constexpr std::uint64_t batch_bytes = std::uint64_t{4} << 20;

std::unique_ptr<record_source> open_source(file_format format, const std::string& path,
                                           const conversion_options& options) {
  switch (format) {
    case file_format::zyk:
      return open_zyk_reader(path);
    case file_format::ply:
      return std::make_unique<ply_reader>(path);
    case file_format::vdb:
      return open_vdb_reader(path, options.threads, options.warn);
  }
  return nullptr;
}

std::unique_ptr<record_sink> make_sink(file_format format, const std::string& temp,
                                       const std::string& output, const record_source& source,
                                       const conversion_options& options) {
  switch (format) {
    case file_format::zyk:
      return make_zyk_writer(temp, source.channels(), options.threads, options.fast);
    case file_format::ply:
      return std::make_unique<ply_writer>(temp, output, source.channels(), source.total());
    case file_format::vdb:
      return make_vdb_writer(temp, output, source.channels(), source.total(),
                             {options.voxel_size, options.threads});
  }
  return nullptr;
}

// Runs `step` on the output; an error that does not name a file gets the output's name.
template <class Step>
void on_output(const std::string& output, Step step) {
  try {
    step();
  } catch (const conversion_error&) {
    throw;
  } catch (const std::exception& e) {
    throw conversion_error(output, std::string("cannot write (") + e.what() + ")");
  }
}

}  // namespace

std::optional<file_format> format_of(const std::string& path) {
  const auto dot = path.find_last_of('.');
  const auto slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "zyk") return file_format::zyk;
  if (extension == "vdb") return file_format::vdb;
  if (extension == "ply") return file_format::ply;
  return std::nullopt;
}

void convert(const std::string& input, const std::string& output,
             const conversion_options& options) {
  const auto in_format = format_of(input);
  const auto out_format = format_of(output);
  if (!in_format) throw conversion_error(input, "unknown format (use .zyk, .vdb or .ply)");
  if (!out_format) throw conversion_error(output, "unknown format (use .zyk, .vdb or .ply)");
  if (zyktools::same_file(input, output)) {
    throw conversion_error(output, "is the input file; choose another output");
  }

  const std::unique_ptr<record_source> source = open_source(*in_format, input, options);
  zyktools::replacing_file file(output);
  std::unique_ptr<record_sink> sink;
  on_output(output,
            [&] { sink = make_sink(*out_format, file.temp_path(), output, *source, options); });

  const std::uint64_t record_size = source->channels().record_size();
  const std::uint64_t batch =
      std::max<std::uint64_t>(1, batch_bytes / std::max<std::uint64_t>(record_size, 1));
  progress_line progress(options.progress, source->total());
  std::uint64_t done = 0;
  {
    batch_reader reader(*source, batch);
    while (const batch_reader::batch* b = reader.next()) {
      on_output(output, [&] { sink->write(b->records.data(), b->count); });
      done += b->count;
      progress.update(done);
    }
  }
  if (*out_format == file_format::vdb) progress.note("building and writing the points grid");
  on_output(output, [&] { sink->finish(); });
  sink.reset();
  progress.clear();
  file.commit();
}

}  // namespace zykconvert
