// zyk_ifstream: opens a file, keeps its bindings and hands out its records; the header checks
// live in zyk_file_header.cpp, the inflating in body_inflater.cpp.
#include <zykio/zyk_ifstream.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "body_inflater.hpp"
#include "read_messages.hpp"
#include "zyk_file_header.hpp"

namespace zykio {
namespace {

/// Largest piece of the body that read_records() and skip_records() take at a time.
constexpr std::uint64_t skip_piece = std::uint64_t{1} << 24;

using detail::channel_label;
using detail::quoted;

}  // namespace

struct zyk_ifstream::open_file {
  std::ifstream own_file;  ///< the file, when opened by path
  /// Reads the file's buffer (own_file's or the caller's stream's) with a state of its own,
  /// so that the caller's exception mask and state play no part.
  std::istream input{nullptr};
  std::string name;        ///< the file's name in messages
  std::uint64_t size = 0;  ///< bytes in the file
  detail::zyk_file_header header;
  std::optional<detail::body_inflater> body;
  std::vector<char> record;     ///< the current record of read_next_record
  std::uint64_t delivered = 0;  ///< records delivered
  std::uint64_t tail = 0;       ///< bytes of a record cut short by the body's end
  bool body_exhausted = false;  ///< a read found fewer bytes than it asked for
  bool records_ended = false;   ///< the end of the records has been checked
  std::exception_ptr failure;   ///< the error of a read that failed
  std::vector<bound_channel> bound_channels;
  std::set<std::string> bound_names;

  void start(std::istream& stream, const std::string& file_name, zyk_read_options options);
  char* record_buffer();
  std::uint64_t take_records(char* buffer, std::uint64_t max_records);
  std::uint64_t records_left() const;
  void end_of_records();
  std::string body_size_problem(std::uint64_t body_bytes, bool at_least) const;
  void check_stream_end();
  [[noreturn]] void fail(const std::string& problem) const;
};

zyk_ifstream::zyk_ifstream() = default;

zyk_ifstream::~zyk_ifstream() {
  close();
}

void zyk_ifstream::open(const std::string& path, zyk_read_options options) {
  close();
  auto opening = std::make_unique<open_file>();
  errno = 0;
  opening->own_file.open(path, std::ios::binary);
  if (!opening->own_file.is_open()) {
    const int error = errno;
    std::string problem = "cannot open for reading";
    if (error != 0) problem += std::string(" (") + std::strerror(error) + ")";
    throw zyk_read_error(path, problem);
  }
  opening->start(opening->own_file, path, options);
  file = std::move(opening);
}

void zyk_ifstream::open(std::istream& stream, const std::string& name, zyk_read_options options) {
  close();
  auto opening = std::make_unique<open_file>();
  opening->start(stream, name, options);
  file = std::move(opening);
}

void zyk_ifstream::open_file::start(std::istream& stream, const std::string& file_name,
                                    zyk_read_options options) {
  name = file_name;
  input.rdbuf(stream.rdbuf());
  input.seekg(0, std::ios::end);
  const std::streamoff end = input.tellg();
  input.seekg(0, std::ios::beg);
  if (end < 0 || !input) throw zyk_read_error(name, "cannot find the size of the file");
  size = static_cast<std::uint64_t>(end);
  header = detail::read_file_header(input, name, size, options.allow_unclosed);
  body.emplace(input, name, !options.inflate_with_zlib);
}

// The record of read_next_record, allocated at the first call, and only when the rest of
// the file could inflate to a whole record: a damaged table cannot make it huge.
char* zyk_ifstream::open_file::record_buffer() {
  const std::uint64_t wanted = std::max<std::uint64_t>(header.layout.size(), 1);
  if (record.size() < wanted) {
    if (wanted > detail::body_inflater::most_inflated(size - header.body_offset)) return nullptr;
    record.resize(wanted);
  }
  return record.data();
}

void zyk_ifstream::close() {
  file.reset();
}

bool zyk_ifstream::is_open() const {
  return file != nullptr;
}

const std::string& zyk_ifstream::get_file_name() const {
  static const std::string no_name;
  return file ? file->name : no_name;
}

const zyk_layout& zyk_ifstream::get_layout() const {
  static const zyk_layout no_channels;
  return file ? file->header.layout : no_channels;
}

std::int32_t zyk_ifstream::version() const {
  return file ? file->header.version : 0;
}

std::int64_t zyk_ifstream::particle_count() const {
  return file ? file->header.count : 0;
}

std::uint64_t zyk_ifstream::record_size() const {
  return get_layout().size();
}

std::uint64_t zyk_ifstream::body_offset() const {
  return file ? file->header.body_offset : 0;
}

std::uint64_t zyk_ifstream::file_size() const {
  return file ? file->size : 0;
}

std::uint64_t zyk_ifstream::records_read() const {
  return file ? file->delivered : 0;
}

bool zyk_ifstream::stream_ended() const {
  return file && file->body && file->body->ended();
}

// -- binding ----------------------------------------------------------------------------------

void zyk_ifstream::add_binding(const std::string& name, void* data, std::uint64_t arity,
                               data_types::enum_t element_type,
                               detail::read_converter (*select_converter)(data_types::enum_t)) {
  if (!is_open()) {
    throw std::logic_error("cannot bind " + channel_label(name) + ": no file is open");
  }
  const std::string& file_name = file->name;
  const zyk_layout& layout = file->header.layout;
  if (!layout.has_channel(name)) {
    throw std::out_of_range(file_name + ": there is no channel named " + quoted(name));
  }
  if (file->bound_names.count(name) != 0) {
    throw std::logic_error(file_name + ": " + channel_label(name) + " is already bound");
  }
  const zyk_channel& channel = layout.get_channel(name);
  if (!detail::is_compatible(element_type, channel.type)) {
    throw std::logic_error(file_name + ": incompatible types for " + channel_label(name) +
                           ", cannot convert from type: \"" + data_types::names[channel.type] +
                           "\" to: \"" + data_types::names[element_type] + "\"");
  }
  if (arity != channel.arity) {
    throw std::logic_error(file_name + ": " + channel_label(name) + " has arity " +
                           std::to_string(channel.arity) + ", not " + std::to_string(arity));
  }
  file->bound_channels.push_back({data, arity, channel.offset, select_converter(channel.type)});
  file->bound_names.insert(name);
}

// -- records ----------------------------------------------------------------------------------

bool zyk_ifstream::read_next_particle() {
  const char* next = read_next_record();
  if (next == nullptr) return false;
  for (const bound_channel& binding : file->bound_channels) {
    binding.converter(binding.data, next + binding.offset, binding.arity);
  }
  return true;
}

const char* zyk_ifstream::read_next_record() {
  char* record = readable().record_buffer();
  if (record == nullptr) {
    // The rest of the file cannot hold a record: this read finds the end and checks it.
    skip_records(1);
    return nullptr;
  }
  return read_records(record, 1) == 1 ? record : nullptr;
}

std::uint64_t zyk_ifstream::read_records(char* buffer, std::uint64_t max_records) {
  return take_records(buffer, max_records);
}

std::uint64_t zyk_ifstream::skip_records(std::uint64_t max_records) {
  return take_records(nullptr, max_records);
}

std::uint64_t zyk_ifstream::skip_to_end() {
  std::uint64_t skipped = 0;
  while (const std::uint64_t got = skip_records(std::numeric_limits<std::uint64_t>::max())) {
    skipped += got;
  }
  return skipped;
}

// The open file, unless there is none or a read of it has failed.
zyk_ifstream::open_file& zyk_ifstream::readable() const {
  if (!is_open()) throw std::logic_error("zyk_ifstream: no file is open");
  if (file->failure) std::rethrow_exception(file->failure);
  return *file;
}

// A read that fails leaves the stream failed: the same error is thrown again by every read.
std::uint64_t zyk_ifstream::take_records(char* buffer, std::uint64_t max_records) {
  open_file& reading = readable();
  try {
    return reading.take_records(buffer, max_records);
  } catch (const zyk_read_error&) {
    reading.failure = std::current_exception();
    throw;
  }
}

// Reads up to max_records records into buffer, or passes over them when buffer is null.
// The body goes through in pieces, so count * size cannot overflow on a large skip.
std::uint64_t zyk_ifstream::open_file::take_records(char* buffer, std::uint64_t max_records) {
  if (records_ended || max_records == 0) return 0;
  const std::uint64_t size = header.layout.size();
  const std::uint64_t wanted = std::min(max_records, records_left());
  if (wanted == 0 || body_exhausted || (size == 0 && header.unclosed)) {
    end_of_records();
    return 0;
  }
  if (size == 0) {
    delivered += wanted;
    return wanted;
  }
  const std::uint64_t piece = std::max<std::uint64_t>(skip_piece / size, 1);
  std::uint64_t taken = 0;
  while (taken < wanted) {
    const std::uint64_t bytes = std::min(wanted - taken, piece) * size;
    const std::uint64_t got = body->read(buffer ? buffer + taken * size : nullptr, bytes);
    taken += got / size;
    delivered += got / size;
    if (got < bytes) {
      tail = got % size;
      body_exhausted = true;
      if (taken == 0) end_of_records();
      break;
    }
  }
  return taken;
}

std::uint64_t zyk_ifstream::open_file::records_left() const {
  if (header.unclosed) return std::numeric_limits<std::uint64_t>::max() - delivered;
  return static_cast<std::uint64_t>(header.count) - delivered;
}

// The read that finds no record left checks that the body ends where the header says.
void zyk_ifstream::open_file::end_of_records() {
  const std::uint64_t size = header.layout.size();
  if (header.unclosed) {
    // The body of an unclosed file may stop anywhere; only a finished stream is checked.
    const std::uint64_t extra = body->discard_rest();
    if (body->ended()) {
      if (extra > 0) fail(body_size_problem(extra, false));
      if (tail > 0) {
        fail("body ends inside a record (" + std::to_string(tail) + " of " + std::to_string(size) +
             " bytes)");
      }
      check_stream_end();
    }
    records_ended = true;
    return;
  }

  const auto count = static_cast<std::uint64_t>(header.count);
  const std::uint64_t expected = count * size;
  if (delivered < count) {
    if (body->ended()) fail(body_size_problem(delivered * size + tail, false));
    if (body->nothing_taken()) fail("no compressed body");
    fail("truncated compressed body (" + std::to_string(delivered) + " of " +
         std::to_string(count) + " records)");
  }

  // One byte past the promised records is as far as the body is inflated, so a body that
  // would inflate to far more than the header says costs no more than one that ends.
  if (body->more_follows()) fail(body_size_problem(expected + 1, true));
  if (!body->ended()) {
    if (body->nothing_taken()) fail("no compressed body");
    fail("truncated compressed body (no end of stream after the last record)");
  }
  check_stream_end();
  records_ended = true;
}

std::string zyk_ifstream::open_file::body_size_problem(std::uint64_t body_bytes,
                                                       bool at_least) const {
  const std::uint64_t size = header.layout.size();
  const std::string count = std::to_string(header.count);
  if (size == 0) return "body holds data, but records are 0 bytes long";
  if (at_least) return "body holds more than " + count + " records, header says " + count;
  std::string problem = "body holds " + std::to_string(body_bytes / size) + " records";
  if (body_bytes % size != 0) {
    problem += " and " + std::to_string(body_bytes % size) + " bytes";
  }
  return problem + ", header says " + count;
}

void zyk_ifstream::open_file::check_stream_end() {
  if (body->input_follows()) fail("data after the end of the compressed body");
}

void zyk_ifstream::open_file::fail(const std::string& problem) const {
  throw zyk_read_error(name, problem);
}

}  // namespace zykio
