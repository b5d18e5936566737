/*
 * Turns what an open stream already knows into aligned text, reading no records, and compares
 * channel tables. The helpers at the top word single facts, print_header gathers them in one
 * table, and the channels follow in a table of their own.
 */
#include "header_report.hpp"

#include <cstdio>
#include <string>

#include "text_table.hpp"

#include "common/printable.hpp"

namespace zykinfo {
namespace {

std::string bytes_text(std::uint64_t bytes) {
  return std::to_string(bytes) + " bytes";
}

// "12057 bytes, from 34000 bytes of records (ratio 2.82)"
std::string body_text(const zykio::zyk_ifstream& in) {
  // Everything from the body's offset to the end of the file counts as compressed.
  const std::uint64_t compressed = in.file_size() - in.body_offset();
  std::string text = bytes_text(compressed) + " at offset " + std::to_string(in.body_offset());
  // Without a particle count the inflated size is unknown, so the text ends with the offset.
  if (in.particle_count() < 0) return text;
  const std::uint64_t records = static_cast<std::uint64_t>(in.particle_count()) * in.record_size();
  text += ", " + bytes_text(records) + " inflated";
  // Guards the division. For example, 1000 records of 28 bytes in a body of 10000 bytes give
  // "2.80".
  if (compressed > 0) {
    // A 64-bit count has at most 20 digits, so with the point, two decimals and the terminator 24
    // characters are enough.
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2f", static_cast<double>(records) / compressed);
    text += std::string(" (ratio ") + ratio + ")";
  }
  return text;
}

// A negative count means the file was not closed; the option is mentioned only to a user who has
// not already given it.
std::string particles_text(const zykio::zyk_ifstream& in, bool unclosed_allowed) {
  if (in.particle_count() >= 0) return std::to_string(in.particle_count());
  if (unclosed_allowed) return "unknown (file was not closed)";
  return "unknown (file was not closed; --unclosed reads its records)";
}

}  // namespace

void print_header(std::ostream& out, const zykio::zyk_ifstream& in, bool unclosed_allowed) {
  const zykio::zyk_layout& layout = in.get_layout();
  out << zykcommon::printable(in.get_file_name()) << '\n';

  text_table facts;
  facts.add_row({"file size", bytes_text(in.file_size())});
  facts.add_row({"version", std::to_string(in.version())});
  facts.add_row({"particles", particles_text(in, unclosed_allowed)});
  facts.add_row({"record size", bytes_text(in.record_size())});
  facts.add_row({"body", body_text(in)});
  facts.add_row({"channels", std::to_string(layout.num_channels())});
  facts.print(out, 2);
  print_channel_table(out, layout);
}

void print_channel_table(std::ostream& out, const zykio::zyk_layout& layout) {
  // Returns before the heading row is added, so a file without channels shows no lone heading.
  if (layout.num_channels() == 0) return;
  text_table channels;
  channels.add_row({"name", "type", "arity", "offset"});
  for (std::uint64_t i = 0; i < layout.num_channels(); ++i) {
    const std::string& name = layout.get_channel_name(i);
    const zykio::zyk_channel& channel = layout.get_channel(name);
    channels.add_row({zykcommon::printable(name), zykio::data_types::names[channel.type],
                      std::to_string(channel.arity), std::to_string(channel.offset)});
  }
  channels.print(out, 4);
}

// Position in the table matters: the same channels in another order compare as different, as does
// a differing offset alone.
bool same_channel_table(const zykio::zyk_layout& a, const zykio::zyk_layout& b) {
  if (a.num_channels() != b.num_channels()) return false;
  for (std::uint64_t i = 0; i < a.num_channels(); ++i) {
    const std::string& name = a.get_channel_name(i);
    // Names are matched before the lookups below, so the name taken from the first table is known
    // to be in the second when it is looked up there.
    if (name != b.get_channel_name(i)) return false;
    const zykio::zyk_channel& x = a.get_channel(name);
    const zykio::zyk_channel& y = b.get_channel(name);
    if (x.type != y.type || x.arity != y.arity || x.offset != y.offset) return false;
  }
  return true;
}

}  // namespace zykinfo
