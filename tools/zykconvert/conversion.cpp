#include "conversion.hpp"

#include <algorithm>
#include <iostream>
#include <memory>
#include <new>

#include "batch_reader.hpp"
#include "channel_table.hpp"
#include "common/regular_input.hpp"
#include "tools/common/progress_line.hpp"
#include "tools/common/replacing_file.hpp"

namespace zykconvert {

namespace {

// Bytes of records read and written at once.
constexpr std::uint64_t batch_bytes = std::uint64_t{4} << 20;

// `message` with every mention of the temporary file, which the user never named, put as the
// output's own name.
std::string with_output_name(std::string message, const output_file& file) {
  if (file.path.empty()) return message;
  for (std::size_t at = message.find(file.path); at != std::string::npos;
       at = message.find(file.path, at + file.name.size())) {
    message.replace(at, file.path.size(), file.name);
  }
  return message;
}

// Runs `step` on the output; an error that does not name a file gets the output's name.
template <class Step>
void on_output(const output_file& file, Step step) {
  try {
    step();
  } catch (const conversion_error&) {
    throw;
  } catch (const std::exception& e) {
    throw conversion_error(file.name, "cannot write (" + with_output_name(e.what(), file) + ")");
  }
}

// Opens the input; an error that does not name a file (out of memory) gets the input's name.
std::unique_ptr<record_source> open_input(const file_format& format, const std::string& input,
                                          const format_options& options) {
  try {
    return format.open_reader(input, options);
  } catch (const conversion_error&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw conversion_error(input, "cannot read (out of memory)");
  }
}

const file_format& known_format(const std::string& path) {
  const file_format* format = format_of(path);
  if (format == nullptr) {
    const std::string left_out = left_out_reason(path);
    if (!left_out.empty()) throw conversion_error(path, left_out);
    throw conversion_error(path, "unknown format (use " + known_extensions() + ")");
  }
  return *format;
}

// Every record of `source` into `sink`, batch by batch.
void copy_records(record_source& source, record_sink& sink, const output_file& output,
                  zyktools::progress_line& progress) {
  const std::uint64_t record_size = source.channels().record_size();
  const std::uint64_t batch =
      std::max<std::uint64_t>(1, batch_bytes / std::max<std::uint64_t>(record_size, 1));
  std::uint64_t done = 0;
  batch_reader reader(source, batch);
  while (const batch_reader::batch* b = reader.next()) {
    on_output(output, [&] { sink.write(b->records.data(), b->count); });
    done += b->count;
    progress.update(done, source.total());
  }
}

}  // namespace

void convert(const std::string& input, const std::string& output,
             const conversion_options& options) {
  const file_format& in_format = known_format(input);
  const file_format& out_format = known_format(output);
  if (zyktools::same_file(input, output)) {
    throw conversion_error(output, "is the input file; choose another output");
  }

  // Before the open: opening a FIFO to read it would block.
  zykcommon::require_regular_input(input);
  const std::unique_ptr<record_source> source = open_input(in_format, input, options);
  zyktools::replacing_file file(output);
  const output_file written{file.temp_path(), output};
  std::unique_ptr<record_sink> sink;
  on_output(written, [&] {
    sink = out_format.make_writer(written, source->channels(), source->total(), options);
  });

  zyktools::progress_line progress(std::cerr, options.progress, "zykconvert", "records");
  progress.show_rate();
  copy_records(*source, *sink, written, progress);
  if (out_format.finishing_note != nullptr) progress.note(out_format.finishing_note);
  on_output(written, [&] { sink->finish(); });
  sink.reset();
  progress.clear();
  file.commit();
}

}  // namespace zykconvert
