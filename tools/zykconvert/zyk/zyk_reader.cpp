/*
 * Opening copies the file's channel names, types and arities, in stored order, into a table that
 * answers channels() and decides how read() proceeds; record bytes pass from the stream to the
 * caller's buffer without conversion.
 */
#include "zyk_reader.hpp"

#include <zykio/zyk_ifstream.hpp>

namespace zykconvert {

namespace {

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
    // Records of a table without bytes leave nothing to copy, so they are only counted off and the
    // buffer stays untouched.
    if (table.record_size() == 0) return in.skip_records(max_records);
    return in.read_records(buffer, max_records);
  }

 private:
  zykio::zyk_ifstream in;
  channel_table table;
};

}  // namespace

std::unique_ptr<record_source> open_zyk_reader(const std::string& path) {
  return std::make_unique<zyk_reader>(path);
}

}  // namespace zykconvert
