#include <zykio/zyk_ostream.hpp>

#include <stdexcept>

namespace zykio {

zyk_ostream::zyk_ostream() = default;

zyk_ostream::~zyk_ostream() = default;

void zyk_ostream::bind_channel(const std::string& name, const void* data, std::uint64_t arity,
                               data_types::enum_t type, data_types::enum_t source_type,
                               detail::write_converter (*select_converter)(data_types::enum_t)) {
  if (layout.has_channel(name)) {
    throw std::logic_error("Channel \"" + name + "\" is already bound");
  }
  detail::require_valid_type(type, name);
  if (!detail::is_compatible(type, source_type)) {
    throw std::logic_error("Incompatible types for channel \"" + name + "\"" +
                           ", cannot convert from type: \"" + data_types::names[source_type] +
                           "\"" + "to: \"" + data_types::names[type] + "\"");
  }
  const detail::write_converter converter = select_converter(type);
  if (converter == nullptr) {
    throw std::logic_error("The requested output type: \"" + std::string(data_types::names[type]) +
                           "\" for channel\"" + name + "\" was unsupported.");
  }

  // Size the held buffer before anything changes, so a failed allocation changes nothing.
  const std::uint64_t offset = layout.size();
  const std::uint64_t new_record_size = offset + data_types::sizes[type] * arity;
  if (new_record_size > stack_record_capacity) {
    const std::uint64_t blocks =
        (new_record_size + sizeof(record_block) - 1) / sizeof(record_block);
    if (blocks > large_record.size()) large_record.resize(blocks);
  }

  layout.add_channel(name, type, arity, offset);
  bound_channels.push_back(bound_channel{data, arity, offset, converter});
  bound_record_size = new_record_size;
}

void zyk_ostream::write_next_particle() {
  if (layout.num_channels() != bound_channels.size() || layout.size() != bound_record_size) {
    throw std::logic_error(
        "Cannot write a particle: the stream's channel layout no longer matches its bound "
        "channels (the stream was closed)");
  }
  alignas(16) char stack_record[stack_record_capacity];
  char* record = bound_record_size <= stack_record_capacity
                     ? stack_record
                     : reinterpret_cast<char*>(large_record.data());
  for (const bound_channel& channel : bound_channels) {
    channel.converter(record + channel.offset, channel.data, channel.arity);
  }
  write_impl(record);
}

}  // namespace zykio
