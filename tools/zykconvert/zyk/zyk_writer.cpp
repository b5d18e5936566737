#include "zyk_writer.hpp"

#include <zykio/zyk_converter.hpp>
#include <zykio/zyk_ofstream.hpp>

#include <utility>

namespace zykconvert {

namespace {

using zykio::data_types::enum_t;

// Declares the channels to the stream and hands it the records as they are: the records
// of a conversion are packed as a ZYK body stores them (channel_table.hpp).
class zyk_writer : public record_sink {
 public:
  zyk_writer(const std::string& path, const channel_table& table, unsigned threads, bool fast) {
    for (const channel& c : table.channels()) declare(c);
    zykio::zyk_write_options options;
    options.threads = threads;
    if (fast) options.compression = zykio::zyk_compression::fast;
    out.open(path, options);
  }

  void write(const char* records, std::uint64_t count) override {
    out.write_records(records, count);
  }

  void finish() override { out.close(); }

 private:
  // write_records reads no bound variable, so each channel is bound to none, as the C++
  // type that stores its elements.
  template <std::size_t... Code>
  void declare_as(const channel& c, std::index_sequence<Code...>) {
    (void)((c.type == static_cast<enum_t>(Code) &&
            (out.bind(
                 c.name,
                 static_cast<const zykio::data_types::element_type_t<static_cast<enum_t>(Code)>*>(
                     nullptr),
                 c.arity, c.type),
             true)) ||
           ...);
  }

  void declare(const channel& c) {
    declare_as(c, std::make_index_sequence<zykio::data_types::type_count>{});
  }

  zykio::zyk_ofstream out;
};

}  // namespace

std::unique_ptr<record_sink> make_zyk_writer(const std::string& path, const channel_table& table,
                                             unsigned threads, bool fast) {
  return std::make_unique<zyk_writer>(path, table, threads, fast);
}

}  // namespace zykconvert
