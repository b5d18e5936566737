/*
 * Gathers per-component statistics in one pass over a reader's records and prints them as an
 * aligned table. The constructor flattens the layout into channel spans and makes one summary per
 * component, in channel order; the reading loop and the table both walk the two lists in step, so
 * that order must stay the same in both. Totals of several readers can be merged before printing,
 * as long as they share a channel table.
 */
#include "stats_report.hpp"

#include <zykio/zyk_element.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "element_value.hpp"
#include "record_progress.hpp"
#include "tools/common/component_names.hpp"

#include "common/printable.hpp"

namespace zykinfo {

// Every stored value (64-bit integers included) is exact in a long double, and a sum of 2^64
// of the largest doubles stays finite in it.
static_assert(std::numeric_limits<long double>::digits >= 64 &&
                  std::numeric_limits<long double>::max_exponent >= 1024 + 64,
              "--stats needs a long double with a 64-bit mantissa and a wider exponent");

struct stats_totals::summary {
  // Starting from the opposite infinities lets the first finite value replace both, and makes
  // merging a summary that has no finite values leave min and max unchanged.
  long double min = std::numeric_limits<long double>::infinity();
  long double max = -std::numeric_limits<long double>::infinity();
  long double sum = 0;
  std::uint64_t finite = 0;
  std::uint64_t nans = 0;
  std::uint64_t infinities = 0;

  // NaNs and infinities are counted apart, so one of them cannot spoil min, max or the mean. The
  // values 1, 2, 4 and NaN give finite 3, sum 7, nans 1 and a mean of 7/3.
  void add(long double value) {
    if (std::isnan(value)) {
      ++nans;
    } else if (std::isinf(value)) {
      ++infinities;
    } else {
      min = std::min(min, value);
      max = std::max(max, value);
      sum += value;
      ++finite;
    }
  }

  void add(const summary& other) {
    min = std::min(min, other.min);
    max = std::max(max, other.max);
    sum += other.sum;
    finite += other.finite;
    nans += other.nans;
    infinities += other.infinities;
  }
};

// A channel as the summing loop needs it; its components are consecutive summaries.
struct stats_totals::channel_span {
  std::string name;  ///< printable
  zykio::data_types::enum_t type;
  std::uint64_t arity;
  std::uint64_t offset;
  std::uint64_t element_size;
};

namespace {

using channel_span = stats_totals::channel_span;
using summary = stats_totals::summary;

std::vector<channel_span> channel_spans(const zykio::zyk_layout& layout) {
  std::vector<channel_span> spans;
  for (std::uint64_t i = 0; i < layout.num_channels(); ++i) {
    const std::string& name = layout.get_channel_name(i);
    const zykio::zyk_channel& channel = layout.get_channel(name);
    spans.push_back({zykcommon::printable(name), channel.type, channel.arity, channel.offset,
                     zykio::data_types::sizes[channel.type]});
  }
  return spans;
}

constexpr std::size_t batch_bytes = 1 << 16;
constexpr std::size_t column_count = 6;
using row = std::string[column_count];

void format_row(row& cells, const channel_span& channel, std::uint64_t index, const summary& s) {
  cells[0] = zyktools::component_name(channel.name, channel.arity, index);
  // The row is reused between calls and the value helpers append, so text left from the previous
  // component must go first.
  for (std::size_t k = 1; k <= 3; ++k) cells[k].clear();
  // With no finite value, min and max are still the starting infinities and the mean would divide
  // by zero.
  if (s.finite > 0) {
    append_value_text(cells[1], channel.type, s.min);
    append_value_text(cells[2], channel.type, s.max);
    append_computed_text(cells[3], channel.type, s.sum / static_cast<long double>(s.finite));
  } else {
    cells[1] = cells[2] = cells[3] = "-";
  }
  cells[4] = std::to_string(s.nans);
  cells[5] = std::to_string(s.infinities);
}

// Calls f(cells) for the title row and then for every component's row.
template <class F>
void for_each_row(const std::vector<channel_span>& channels, const std::vector<summary>& summaries,
                  F f) {
  row cells = {"component", "min", "max", "mean", "nan", "inf"};
  f(cells);
  // c runs on across channels: with arities 3 and 1, the second channel's component is summary 3.
  std::size_t c = 0;
  for (const channel_span& channel : channels) {
    for (std::uint64_t j = 0; j < channel.arity; ++j, ++c) {
      format_row(cells, channel, j, summaries[c]);
      f(cells);
    }
  }
}

// Aligned columns as text_table prints them, without holding every row: widths first, then
// the rows formatted once more.
void print_table(std::ostream& out, const std::vector<channel_span>& channels,
                 const std::vector<summary>& summaries) {
  std::size_t widths[column_count] = {};
  for_each_row(channels, summaries, [&](const row& cells) {
    for (std::size_t k = 0; k < column_count; ++k) widths[k] = std::max(widths[k], cells[k].size());
  });
  std::string line;
  for_each_row(channels, summaries, [&](const row& cells) {
    line.assign(2, ' ');
    for (std::size_t k = 0; k < column_count; ++k) {
      line += cells[k];
      // Padding fills the cell to its column's width plus two blanks: a 4-character cell in a
      // 9-wide column gets 7. The last column gets none, so lines end without blanks.
      if (k + 1 < column_count) line.append(widths[k] - cells[k].size() + 2, ' ');
    }
    line += '\n';
    out << line;
  });
}

}  // namespace

stats_totals::stats_totals(const zykio::zyk_layout& layout) : channels_(channel_spans(layout)) {
  std::uint64_t components = 0;
  for (const channel_span& channel : channels_) components += channel.arity;
  summaries_.resize(components);
}

// Defined here because the vectors' element types are complete in this file but merely declared in
// the header.
stats_totals::~stats_totals() = default;

void stats_totals::add(zykio::zyk_ifstream& in, const progress_policy& policy) {
  // The reader's count may not start at 0, so the difference is what this call read.
  const std::uint64_t before = in.records_read();
  if (summaries_.empty()) {
    // Records of 0 bytes: nothing to add up, but the body is still checked.
    in.skip_to_end();
  } else {
    record_progress progress(policy, in, "reading");
    const std::uint64_t size = in.record_size();
    // Whole records per batch, at least one: 28-byte records give 65536 / 28 = 2340, while a
    // 100000-byte record gives 0, raised to 1. The branch above keeps a size of 0 out of this
    // division.
    const std::uint64_t batch = std::max<std::uint64_t>(batch_bytes / size, 1);
    std::vector<char> buffer(batch * size);
    // Ends when no records are returned; a batch may come back short, so the loop below stops at
    // got, not batch.
    while (const std::uint64_t got = in.read_records(buffer.data(), batch)) {
      for (std::uint64_t r = 0; r < got; ++r) {
        const char* record = buffer.data() + r * size;
        // Restarts at the first summary for each record, then advances once per element through
        // all channels.
        summary* s = summaries_.data();
        for (const channel_span& channel : channels_) {
          const char* element = record + channel.offset;
          for (std::uint64_t j = 0; j < channel.arity; ++j, ++s, element += channel.element_size) {
            zykio::visit_element(channel.type, element,
                                 [s](auto value) { s->add(static_cast<long double>(value)); });
          }
        }
      }
      progress.update();
    }
  }
  particles_ += in.records_read() - before;
}

// The other totals must come from the same channel table, since summaries are paired by index.
void stats_totals::add(const stats_totals& other) {
  for (std::size_t c = 0; c < summaries_.size(); ++c) summaries_[c].add(other.summaries_[c]);
  particles_ += other.particles_;
}

void stats_totals::print_table(std::ostream& out) const {
  if (summaries_.empty()) return;
  // Qualified because the member of the same name hides the free function here.
  zykinfo::print_table(out, channels_, summaries_);
}

void print_stats(std::ostream& out, zykio::zyk_ifstream& in, const progress_policy& policy) {
  stats_totals totals(in.get_layout());
  // The whole body is read before anything is printed, so the count is final and a read that
  // throws leaves no partial report.
  totals.add(in, policy);
  out << zykcommon::printable(in.get_file_name()) << ": " << in.records_read() << " particles\n";
  totals.print_table(out);
}

}  // namespace zykinfo
