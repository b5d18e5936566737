/*
 * Adapts ZYK file streams to the converter's record source and sink. The reading side copies the
 * file's channel layout into a channel_table once, then passes batches of packed records through.
 * The writing side gives each channel a staging slot, binds the output stream to the slots, and
 * for each record fills them all before the stream takes the particle. The slots must therefore
 * stay at fixed addresses for as long as the stream writes.
 */
#include "zyk_records.hpp"

#include <zykio/zyk_converter.hpp>
#include <zykio/zyk_ifstream.hpp>
#include <zykio/zyk_ofstream.hpp>

#include <cstring>
#include <utility>
#include <vector>

namespace zykconvert {

namespace {

using zykio::data_types::enum_t;

class zyk_reader : public record_source {
 public:
  explicit zyk_reader(const std::string& path) {
    in.open(path);
    const zykio::zyk_layout& layout = in.get_layout();
    for (std::uint64_t i = 0; i < layout.num_channels(); ++i) {
      const std::string& name = layout.get_channel_name(i);
      const zykio::zyk_channel& c = layout.get_channel(name);
      table.add(name, c.type, c.arity);
    }
  }

  const channel_table& channels() const override { return table; }
  std::uint64_t total() const override { return static_cast<std::uint64_t>(in.particle_count()); }
  std::uint64_t read(char* buffer, std::uint64_t max_records) override {
    // Without channels a record has no bytes to copy, but the stream still has to advance and
    // report how many records went by.
    if (table.record_size() == 0) return in.skip_records(max_records);
    return in.read_records(buffer, max_records);
  }

 private:
  zykio::zyk_ifstream in;
  channel_table table;
};

// Binds each channel to its own slot of a staging area, as the channel's element type, so
// that every write is a plain copy; each slot starts at a multiple of 8 bytes.
class zyk_writer : public record_sink {
 public:
  zyk_writer(const std::string& path, const channel_table& table, unsigned threads, bool fast)
      : table(table) {
    std::uint64_t at = 0;
    for (const channel& c : table.channels()) {
      slots.push_back(at);
      // Rounds the slot up to whole 8-byte words: 12 bytes take 19 / 8 * 8 = 16, and 8 bytes stay
      // 8.
      at += (c.bytes() + 7) / 8 * 8;
    }
    // The extra word keeps the vector non-empty for a table without channels. The final size is
    // set before any slot address is bound, because a later resize could move the storage and
    // leave the stream with dangling pointers.
    staging.resize(at / 8 + 1);
    for (std::size_t i = 0; i < table.size(); ++i) bind(table[i], slot(i));
    zykio::zyk_write_options options;
    options.threads = threads;
    if (fast) options.compression = zykio::zyk_compression::fast;
    out.open(path, options);
  }

  void write(const char* records, std::uint64_t count) override {
    const std::uint64_t size = table.record_size();
    for (std::uint64_t r = 0; r < count; ++r) {
      const char* record = records + r * size;
      for (std::size_t i = 0; i < table.size(); ++i) {
        // Fields of a packed record may sit at unaligned offsets, which memcpy handles and a typed
        // load would not.
        std::memcpy(slot(i), record + table[i].offset, table[i].bytes());
      }
      out.write_next_particle();
    }
  }

  void finish() override { out.close(); }

 private:
  unsigned char* slot(std::size_t i) {
    // Slots hold byte offsets, so the cast has to come before the addition.
    return reinterpret_cast<unsigned char*>(staging.data()) + slots[i];
  }

  template <class T>
  bool bind_if(const channel& c, enum_t code, unsigned char* data) {
    if (c.type != code) return false;
    out.bind(c.name, reinterpret_cast<const T*>(data), c.arity, c.type);
    return true;
  }

  // Turns the run-time type code into a C++ type: the fold tries each code in turn and stops at
  // the first bind_if that returns true.
  template <std::size_t... Code>
  void bind_as(const channel& c, unsigned char* data, std::index_sequence<Code...>) {
    (void)(bind_if<zykio::data_types::element_type_t<static_cast<enum_t>(Code)>>(
               c, static_cast<enum_t>(Code), data) ||
           ...);
  }

  void bind(const channel& c, unsigned char* data) {
    bind_as(c, data, std::make_index_sequence<zykio::data_types::type_count>{});
  }

  channel_table table;
  zykio::zyk_ofstream out;
  std::vector<std::uint64_t> slots;
  // Words of 64 bits, so that the storage itself is aligned for the 8-byte slots.
  std::vector<std::uint64_t> staging;
};

}  // namespace

std::unique_ptr<record_source> open_zyk_reader(const std::string& path) {
  return std::make_unique<zyk_reader>(path);
}

std::unique_ptr<record_sink> make_zyk_writer(const std::string& path, const channel_table& table,
                                             unsigned threads, bool fast) {
  return std::make_unique<zyk_writer>(path, table, threads, fast);
}

}  // namespace zykconvert
