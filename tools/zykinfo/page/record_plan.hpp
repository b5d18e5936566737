// zykinfo --html: where one file's inputs of the page sit in its records, and the readings
// of a record that the page's two reads share.
#ifndef ZYKINFO_RECORD_PLAN_HPP
#define ZYKINFO_RECORD_PLAN_HPP

#include <zykio/zyk_element.hpp>
#include <zykio/zyk_ifstream.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

#include "id_sample.hpp"
#include "tools/zykinfo/drawable_points.hpp"
#include "tools/zykinfo/record_components.hpp"
#include "value_choice.hpp"

namespace zykinfo {

struct record_plan {
  std::uint64_t record_size = 0;
  record_component position[3];
  bool has_color = false;
  record_component color[3];
  double color_scale = 1;  ///< see drawn_channels
  /// The elements of each value; none when the file lacks its channel or component (a
  /// frame of a sequence whose table differs).
  std::vector<std::vector<record_component>> values;
  bool has_id = false;  ///< an "ID" channel of one component
  record_component id;
};

/// The plan of the file open in `in` for the page's `values`. Throws std::runtime_error when
/// the file has no "Position" channel of arity 3.
record_plan plan_records(const zykio::zyk_ifstream& in, const std::vector<value_choice>& values);

inline double element(const char* record, const record_component& c) {
  return zykio::element_as_double(c.type, record + c.offset);
}

/// A value of a record: its one element, or the length of its elements (which are some).
inline double value_of(const char* record, const std::vector<record_component>& elements) {
  if (elements.size() == 1) return element(record, elements.front());
  double squares = 0;
  for (const record_component& c : elements) {
    const double e = element(record, c);
    squares += e * e;
  }
  return std::sqrt(squares);
}

/// The sample key of a record: the hash of its ID, or of its index in the file without one.
inline std::uint64_t sample_key(const record_plan& plan, const char* record, std::uint64_t index) {
  return id_hash(plan.has_id ? element(record, plan.id) : static_cast<double>(index));
}

/// Reads the record's position into p; whether the page draws it.
inline bool drawable_position(const record_plan& plan, const char* record, double p[3]) {
  for (int k = 0; k < 3; ++k) p[k] = element(record, plan.position[k]);
  return is_finite_float32_position(p);
}

}  // namespace zykinfo

#endif  // ZYKINFO_RECORD_PLAN_HPP
