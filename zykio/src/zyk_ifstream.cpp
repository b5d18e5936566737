// zyk_ifstream: reads and checks the header and channel table, then inflates the body on
// demand through fixed buffers.
#include "zykio/zyk_ifstream.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "zykio/zyk_ofstream.hpp"

namespace zykio {
namespace {

constexpr std::uint64_t header_length = 56;
constexpr std::uint64_t prefix_length = 12;
constexpr std::uint64_t entry_length = 44;
constexpr std::uint64_t table_start = header_length + prefix_length;
constexpr std::int32_t format_version = 1;
constexpr std::int32_t reserved_value = 4;
constexpr std::size_t name_length = 32;

constexpr std::size_t input_buffer_size = 1 << 16;
constexpr std::size_t output_buffer_size = 1 << 16;
/// Largest piece handed to one inflate call (avail_out is 32 bits wide).
constexpr std::uint64_t max_inflate_piece = std::uint64_t{1} << 30;
/// Largest piece of the body that read_records() and skip_records() take at a time.
constexpr std::uint64_t skip_piece = std::uint64_t{1} << 24;

std::uint32_t load_u32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::int32_t load_i32(const unsigned char* bytes) {
  return static_cast<std::int32_t>(load_u32(bytes));
}

std::int64_t load_i64(const unsigned char* bytes) {
  const std::uint64_t low = load_u32(bytes);
  const std::uint64_t high = load_u32(bytes + 4);
  return static_cast<std::int64_t>(low | high << 32);
}

/// The name in double quotes, with bytes outside printable ASCII written as \xNN, so that a
/// damaged name still gives a one-line message.
std::string quoted(const std::string& name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string text = "\"";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      text += "\\x";
      text += hex[byte >> 4];
      text += hex[byte & 0x0F];
    }
  }
  return text + "\"";
}

/// "read error", with the system's reason when there is one.
std::string read_error_text(int error) {
  if (error == 0) return "read error";
  return std::string("read error (") + std::strerror(error) + ")";
}

std::string channel_label(const std::string& name) {
  return "channel " + quoted(name);
}

}  // namespace

zyk_ifstream::zyk_ifstream() {
  std::memset(&inflate_state, 0, sizeof inflate_state);
}

zyk_ifstream::~zyk_ifstream() {
  close();
}

void zyk_ifstream::open(const std::string& path, zyk_read_options options) {
  close();
  errno = 0;
  own_file.open(path, std::ios::binary);
  if (!own_file.is_open()) {
    const int error = errno;
    own_file.clear();
    std::string problem = "cannot open for reading";
    if (error != 0) problem += std::string(" (") + std::strerror(error) + ")";
    throw zyk_read_error(path, problem);
  }
  open_stream(own_file, path, options);
}

void zyk_ifstream::open(std::istream& stream, const std::string& name, zyk_read_options options) {
  close();
  open_stream(stream, name, options);
}

void zyk_ifstream::open_stream(std::istream& stream, const std::string& name,
                               zyk_read_options options) {
  try {
    in = &stream;
    file_name = name;
    in->seekg(0, std::ios::end);
    const std::streamoff end = in->tellg();
    in->seekg(0, std::ios::beg);
    if (end < 0 || !*in) throw zyk_read_error(file_name, "cannot find the size of the file");
    size_of_file = static_cast<std::uint64_t>(end);
    read_header(options);
    read_channel_table();
    start_body();
  } catch (...) {
    close();
    throw;
  }
}

std::size_t zyk_ifstream::read_exact(unsigned char* destination, std::size_t size) {
  errno = 0;
  in->read(reinterpret_cast<char*>(destination), static_cast<std::streamsize>(size));
  if (in->bad()) throw zyk_read_error(file_name, read_error_text(errno));
  return static_cast<std::size_t>(in->gcount());
}

void zyk_ifstream::read_header(zyk_read_options options) {
  unsigned char header[header_length];
  const std::size_t got = read_exact(header, header_length);

  unsigned char magic[8];
  const std::uint64_t magic_number = detail::zyk_magic_number();
  for (int i = 0; i < 8; ++i) magic[i] = static_cast<unsigned char>(magic_number >> (8 * i));
  if (std::memcmp(header, magic, std::min<std::size_t>(got, sizeof magic)) != 0) {
    throw zyk_read_error(file_name, "not a ZYK file (bad magic number)");
  }
  if (got < header_length) {
    throw zyk_read_error(file_name, "truncated header (" + std::to_string(got) + " of " +
                                        std::to_string(header_length) + " bytes)");
  }

  const std::int32_t length = load_i32(header + 8);
  if (length != static_cast<std::int32_t>(header_length)) {
    throw zyk_read_error(file_name, "unsupported header length " + std::to_string(length) +
                                        " (expected " + std::to_string(header_length) + ")");
  }

  unsigned char signature[name_length] = {};
  const char* text = detail::zyk_signature_string();
  std::memcpy(signature, text, std::min(std::strlen(text), name_length));
  if (std::memcmp(header + 12, signature, name_length) != 0) {
    throw zyk_read_error(file_name, "not a ZYK file (bad signature)");
  }

  const std::int32_t version = load_i32(header + 44);
  if (version != format_version) {
    throw zyk_read_error(file_name, "unsupported version " + std::to_string(version) +
                                        " (expected " + std::to_string(format_version) + ")");
  }

  file_version = version;

  count = load_i64(header + 48);
  if (count == -1) {
    if (!options.allow_unclosed) {
      throw zyk_read_error(file_name, "file was not closed (particle count is -1)");
    }
    unclosed = true;
  } else if (count < 0) {
    throw zyk_read_error(file_name, "bad particle count " + std::to_string(count));
  }
}

void zyk_ifstream::read_channel_table() {
  unsigned char prefix[prefix_length];
  const std::size_t got = read_exact(prefix, prefix_length);
  if (got < prefix_length) {
    throw zyk_read_error(file_name, "truncated channel table (" + std::to_string(got) + " of " +
                                        std::to_string(prefix_length) + " bytes of its prefix)");
  }

  const std::int32_t reserved = load_i32(prefix);
  if (reserved != reserved_value) {
    throw zyk_read_error(file_name, "bad reserved field " + std::to_string(reserved) +
                                        " (expected " + std::to_string(reserved_value) + ")");
  }
  const std::int32_t channels = load_i32(prefix + 4);
  if (channels < 0) {
    throw zyk_read_error(file_name, "bad channel count " + std::to_string(channels));
  }
  const std::int32_t length = load_i32(prefix + 8);
  if (length != static_cast<std::int32_t>(entry_length)) {
    throw zyk_read_error(file_name, "unsupported channel entry length " + std::to_string(length) +
                                        " (expected " + std::to_string(entry_length) + ")");
  }
  const auto wanted = static_cast<std::uint64_t>(channels);
  if (wanted > max_channels) {
    throw zyk_read_error(file_name, "too many channels (" + std::to_string(wanted) +
                                        "; this reader reads at most " +
                                        std::to_string(max_channels) + ")");
  }
  // Checked against the file size first, so that a damaged count allocates nothing.
  const std::uint64_t present =
      size_of_file > table_start ? (size_of_file - table_start) / entry_length : 0;
  if (present < wanted) {
    throw zyk_read_error(file_name, "truncated channel table (" + std::to_string(present) + " of " +
                                        std::to_string(wanted) + " entries)");
  }

  std::uint64_t next_offset = 0;
  for (std::uint64_t i = 0; i < wanted; ++i) {
    unsigned char entry[entry_length];
    if (read_exact(entry, entry_length) < entry_length) {
      throw zyk_read_error(file_name, "truncated channel table (" + std::to_string(i) + " of " +
                                          std::to_string(wanted) + " entries)");
    }
    const char* name_field = reinterpret_cast<const char*>(entry);
    const std::string name(name_field, std::find(name_field, name_field + name_length, '\0'));
    const std::int32_t type = load_i32(entry + 32);
    const std::int32_t arity = load_i32(entry + 36);
    const std::int32_t offset = load_i32(entry + 40);

    if (!data_types::is_valid(static_cast<data_types::enum_t>(type))) {
      throw zyk_read_error(file_name,
                           channel_label(name) + ": bad data type " + std::to_string(type));
    }
    if (arity < 0) {
      throw zyk_read_error(file_name, channel_label(name) + ": bad arity " + std::to_string(arity));
    }
    if (offset < 0 || static_cast<std::uint64_t>(offset) != next_offset) {
      throw zyk_read_error(file_name, channel_label(name) + ": offset " + std::to_string(offset) +
                                          ", expected " + std::to_string(next_offset) +
                                          " (channels must follow each other)");
    }
    if (layout.has_channel(name)) {
      throw zyk_read_error(file_name, "duplicate " + channel_label(name));
    }
    const auto code = static_cast<data_types::enum_t>(type);
    next_offset += data_types::sizes[code] * static_cast<std::uint64_t>(arity);
    if (next_offset > max_record_size) {
      throw zyk_read_error(file_name, "records longer than this reader's limit of " +
                                          std::to_string(max_record_size) + " bytes (" +
                                          channel_label(name) + " ends at byte " +
                                          std::to_string(next_offset) + ")");
    }
    layout.add_channel(name, code, static_cast<std::uint64_t>(arity),
                       static_cast<std::uint64_t>(offset));
  }
  body_start = table_start + entry_length * wanted;

  const std::uint64_t size = layout.size();
  if (!unclosed && size > 0 &&
      static_cast<std::uint64_t>(count) > std::numeric_limits<std::uint64_t>::max() / size) {
    throw zyk_read_error(file_name, "particle count " + std::to_string(count) +
                                        " is too large for records of " + std::to_string(size) +
                                        " bytes");
  }
}

void zyk_ifstream::start_body() {
  std::memset(&inflate_state, 0, sizeof inflate_state);
  const int result = inflateInit(&inflate_state);
  if (result != Z_OK) {
    throw zyk_read_error(file_name,
                         std::string("cannot start decompressing the body: ") + zError(result));
  }
  inflating = true;
  in_buffer.resize(input_buffer_size);
  out_buffer.resize(output_buffer_size);
  record.resize(std::max<std::uint64_t>(layout.size(), 1));
}

void zyk_ifstream::close() {
  if (inflating) inflateEnd(&inflate_state);
  std::memset(&inflate_state, 0, sizeof inflate_state);
  inflating = false;
  if (own_file.is_open()) own_file.close();
  own_file.clear();
  in = nullptr;
  file_name.clear();
  size_of_file = 0;
  layout.clear();
  file_version = 0;
  count = 0;
  unclosed = false;
  body_start = 0;
  stream_ended = false;
  input_ended = false;
  body_exhausted = false;
  records_ended = false;
  in_buffer = {};
  out_buffer = {};
  out_begin = 0;
  out_end = 0;
  record = {};
  delivered = 0;
  tail = 0;
  failure.clear();
  bound_channels.clear();
  bound_names.clear();
}

bool zyk_ifstream::is_open() const {
  return in != nullptr;
}

const std::string& zyk_ifstream::get_file_name() const {
  return file_name;
}

const zyk_layout& zyk_ifstream::get_layout() const {
  return layout;
}

std::int32_t zyk_ifstream::version() const {
  return file_version;
}

std::int64_t zyk_ifstream::particle_count() const {
  return count;
}

std::uint64_t zyk_ifstream::record_size() const {
  return layout.size();
}

std::uint64_t zyk_ifstream::body_offset() const {
  return body_start;
}

std::uint64_t zyk_ifstream::file_size() const {
  return size_of_file;
}

std::uint64_t zyk_ifstream::records_read() const {
  return delivered;
}

const detail::zyk_channel& zyk_ifstream::bindable_channel(const std::string& name,
                                                          data_types::enum_t element_type,
                                                          std::uint64_t arity) const {
  if (!is_open()) {
    throw std::logic_error("cannot bind " + channel_label(name) + ": no file is open");
  }
  if (!layout.has_channel(name)) {
    throw std::out_of_range(file_name + ": there is no channel named " + quoted(name));
  }
  if (std::find(bound_names.begin(), bound_names.end(), name) != bound_names.end()) {
    throw std::logic_error(file_name + ": " + channel_label(name) + " is already bound");
  }
  const detail::zyk_channel& channel = layout.get_channel(name);
  if (!detail::is_compatible(element_type, channel.type)) {
    throw std::logic_error(file_name + ": incompatible types for " + channel_label(name) +
                           ", cannot convert from type: \"" + data_types::names[channel.type] +
                           "\" to: \"" + data_types::names[element_type] + "\"");
  }
  if (arity != channel.arity) {
    throw std::logic_error(file_name + ": " + channel_label(name) + " has arity " +
                           std::to_string(channel.arity) + ", not " + std::to_string(arity));
  }
  return channel;
}

bool zyk_ifstream::read_next_particle() {
  const char* next = read_next_record();
  if (next == nullptr) return false;
  for (const bound_channel& binding : bound_channels) {
    binding.converter(binding.data, next + binding.offset, binding.arity);
  }
  return true;
}

const char* zyk_ifstream::read_next_record() {
  return read_records(record.data(), 1) == 1 ? record.data() : nullptr;
}

std::uint64_t zyk_ifstream::read_records(char* buffer, std::uint64_t max_records) {
  return take_records(buffer, max_records);
}

std::uint64_t zyk_ifstream::skip_records(std::uint64_t max_records) {
  return take_records(nullptr, max_records);
}

// Reads up to max_records records into buffer, or passes over them when buffer is null.
// The body goes through in pieces, so count * size cannot overflow on a large skip.
std::uint64_t zyk_ifstream::take_records(char* buffer, std::uint64_t max_records) {
  ensure_readable();
  if (records_ended || max_records == 0) return 0;
  const std::uint64_t size = layout.size();
  const std::uint64_t wanted = std::min(max_records, records_left());
  if (wanted == 0 || body_exhausted || (size == 0 && unclosed)) {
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
    const std::uint64_t got = read_bytes(buffer ? buffer + taken * size : nullptr, bytes);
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

std::uint64_t zyk_ifstream::records_left() const {
  if (unclosed) return std::numeric_limits<std::uint64_t>::max() - delivered;
  return static_cast<std::uint64_t>(count) - delivered;
}

std::uint64_t zyk_ifstream::read_bytes(char* destination, std::uint64_t size) {
  std::uint64_t done = 0;
  while (done < size) {
    if (out_begin == out_end) {
      if (stream_ended) break;
      const std::uint64_t left = size - done;
      if (destination != nullptr && left >= out_buffer.size()) {
        // Large reads inflate straight into the caller's buffer.
        const std::uint64_t got = inflate_into(reinterpret_cast<unsigned char*>(destination + done),
                                               std::min(left, max_inflate_piece));
        if (got == 0) break;
        done += got;
        continue;
      }
      out_begin = 0;
      out_end = static_cast<std::size_t>(inflate_into(out_buffer.data(), out_buffer.size()));
      if (out_end == 0) break;
    }
    const std::uint64_t piece = std::min<std::uint64_t>(out_end - out_begin, size - done);
    if (destination != nullptr) std::memcpy(destination + done, &out_buffer[out_begin], piece);
    out_begin += static_cast<std::size_t>(piece);
    done += piece;
  }
  return done;
}

std::uint64_t zyk_ifstream::inflate_into(unsigned char* destination, std::uint64_t size) {
  inflate_state.next_out = destination;
  inflate_state.avail_out = static_cast<uInt>(size);
  while (inflate_state.avail_out > 0 && !stream_ended) {
    if (inflate_state.avail_in == 0) {
      refill_input();
      if (inflate_state.avail_in == 0) break;
    }
    const int result = inflate(&inflate_state, Z_NO_FLUSH);
    switch (result) {
      case Z_OK:
      case Z_BUF_ERROR:
        break;
      case Z_STREAM_END:
        stream_ended = true;
        break;
      case Z_DATA_ERROR:
        fail(std::string("corrupt compressed body: ") +
             (inflate_state.msg != nullptr ? inflate_state.msg : zError(result)));
      case Z_NEED_DICT:
        fail("corrupt compressed body: it asks for a preset dictionary");
      case Z_MEM_ERROR:
        fail("out of memory while decompressing the body");
      default:
        fail(std::string("cannot decompress the body: ") + zError(result));
    }
  }
  return size - inflate_state.avail_out;
}

void zyk_ifstream::refill_input() {
  if (input_ended) return;
  errno = 0;
  in->read(reinterpret_cast<char*>(in_buffer.data()),
           static_cast<std::streamsize>(in_buffer.size()));
  if (in->bad()) fail(read_error_text(errno));
  const auto got = static_cast<uInt>(in->gcount());
  if (in->eof() || got == 0) input_ended = true;
  inflate_state.next_in = in_buffer.data();
  inflate_state.avail_in = got;
}

void zyk_ifstream::end_of_records() {
  if (unclosed) {
    // The body of an unclosed file may stop anywhere; only a finished stream is checked.
    const std::uint64_t extra = count_remaining_bytes();
    if (stream_ended) {
      if (extra > 0) fail(body_size_problem(extra, false));
      if (tail > 0) {
        fail("body ends inside a record (" + std::to_string(tail) + " of " +
             std::to_string(layout.size()) + " bytes)");
      }
      check_stream_end();
    }
    records_ended = true;
    return;
  }

  const std::uint64_t expected = static_cast<std::uint64_t>(count) * layout.size();
  if (delivered < static_cast<std::uint64_t>(count)) {
    if (stream_ended) fail(body_size_problem(delivered * layout.size() + tail, false));
    if (inflate_state.total_in == 0) fail("no compressed body");
    fail("truncated compressed body (" + std::to_string(delivered) + " of " +
         std::to_string(count) + " records)");
  }

  const std::uint64_t extra = count_remaining_bytes();
  if (!stream_ended) {
    if (inflate_state.total_in == 0) fail("no compressed body");
    if (extra == 0) fail("truncated compressed body (no end of stream after the last record)");
    fail(body_size_problem(expected + extra, true));
  }
  if (extra > 0) fail(body_size_problem(expected + extra, false));
  check_stream_end();
  records_ended = true;
}

std::uint64_t zyk_ifstream::count_remaining_bytes() {
  std::uint64_t extra = out_end - out_begin;
  out_begin = out_end;
  while (!stream_ended) {
    const std::uint64_t got = inflate_into(out_buffer.data(), out_buffer.size());
    if (got == 0 && !stream_ended) break;
    extra += got;
  }
  return extra;
}

std::string zyk_ifstream::body_size_problem(std::uint64_t body_bytes, bool at_least) const {
  const std::uint64_t size = layout.size();
  if (size == 0) return "body holds data, but records are 0 bytes long";
  if (at_least)
    return "body holds more than " + std::to_string(count) + " records, header says " +
           std::to_string(count);
  std::string problem = "body holds " + std::to_string(body_bytes / size) + " records";
  if (body_bytes % size != 0) {
    problem += " and " + std::to_string(body_bytes % size) + " bytes";
  }
  return problem + ", header says " + std::to_string(count);
}

void zyk_ifstream::check_stream_end() {
  if (inflate_state.avail_in == 0) refill_input();
  if (inflate_state.avail_in > 0) fail("data after the end of the compressed body");
}

void zyk_ifstream::ensure_readable() const {
  if (!is_open()) throw std::logic_error("zyk_ifstream: no file is open");
  if (!failure.empty()) throw zyk_read_error(file_name, failure);
}

void zyk_ifstream::fail(const std::string& problem) {
  failure = problem;
  throw zyk_read_error(file_name, problem);
}

}  // namespace zykio
