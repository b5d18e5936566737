#include "stats_report.hpp"

#include <zykio/zyk_element.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "record_components.hpp"
#include "text_table.hpp"

namespace zykinfo {
namespace {

struct summary {
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
  double sum = 0;
  std::uint64_t finite = 0;
  std::uint64_t nans = 0;
  std::uint64_t infinities = 0;

  void add(double value) {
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
};

std::string number_text(double value) {
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

constexpr std::size_t batch_bytes = 1 << 16;

}  // namespace

void print_stats(std::ostream& out, zykio::zyk_ifstream& in) {
  const std::vector<record_component> components = record_components(in.get_layout());
  std::vector<summary> summaries(components.size());

  if (components.empty()) {
    // Records of 0 bytes: nothing to add up, but the body is still checked.
    in.skip_to_end();
  } else {
    const std::uint64_t size = in.record_size();
    const std::uint64_t batch = std::max<std::uint64_t>(batch_bytes / size, 1);
    std::vector<char> buffer(batch * size);
    while (const std::uint64_t got = in.read_records(buffer.data(), batch)) {
      for (std::uint64_t r = 0; r < got; ++r) {
        const char* record = buffer.data() + r * size;
        for (std::size_t c = 0; c < components.size(); ++c) {
          summaries[c].add(
              zykio::element_as_double(components[c].type, record + components[c].offset));
        }
      }
    }
  }

  out << in.get_file_name() << ": " << in.records_read() << " particles\n";
  if (components.empty()) return;
  text_table table;
  table.add_row({"component", "min", "max", "mean", "nan", "inf"});
  for (std::size_t c = 0; c < components.size(); ++c) {
    const summary& s = summaries[c];
    const bool any = s.finite > 0;
    table.add_row({components[c].name, any ? number_text(s.min) : "-",
                   any ? number_text(s.max) : "-",
                   any ? number_text(s.sum / static_cast<double>(s.finite)) : "-",
                   std::to_string(s.nans), std::to_string(s.infinities)});
  }
  table.print(out, 2);
}

}  // namespace zykinfo
