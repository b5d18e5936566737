#include "html_page.hpp"

#include <zykio/zyk_element.hpp>

#include "tools/common/replacing_file.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "base64.hpp"
#include "colour_byte.hpp"
#include "drawable_points.hpp"
#include "even_sample.hpp"
#include "json_text.hpp"
#include "output_check.hpp"
#include "record_components.hpp"
#include "record_progress.hpp"
#include "viewer_page.hpp"

namespace zykinfo {
namespace {

// A value component the page can colour by, and its range over the drawable records.
struct value_component {
  record_component component;
  std::string channel;
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
};

// Where the page's inputs sit in a record.
struct record_plan {
  std::uint64_t record_size = 0;
  record_component position[3];
  bool has_color = false;
  record_component color[3];
  std::vector<value_component> values;
};

std::vector<record_component> components_of(const zykio::zyk_layout& layout,
                                            const std::string& channel) {
  std::vector<record_component> components;
  append_channel_components(components, layout, channel);
  return components;
}

record_plan plan_records(const zykio::zyk_ifstream& in, const html_settings& settings) {
  const zykio::zyk_layout& layout = in.get_layout();
  const std::string& file = in.get_file_name();
  const drawn_channels drawn = find_drawn_channels(layout, file);
  record_plan plan;
  plan.record_size = in.record_size();
  const std::vector<record_component> position = components_of(layout, "Position");
  std::copy(position.begin(), position.end(), plan.position);
  if (drawn.has_color) {
    plan.has_color = true;
    const std::vector<record_component> color = components_of(layout, "Color");
    std::copy(color.begin(), color.end(), plan.color);
  }

  std::vector<std::string> channels;
  if (settings.color_channels_given) {
    for (const std::string& name : settings.color_channels) {
      if (!layout.has_channel(name)) {
        throw std::runtime_error(file + ": there is no channel named \"" + name +
                                 "\" to colour by");
      }
      if (std::find(channels.begin(), channels.end(), name) == channels.end()) {
        channels.push_back(name);
      }
    }
  } else {
    for (std::uint64_t i = 0; i < layout.num_channels(); ++i) {
      const std::string& name = layout.get_channel_name(i);
      if (layout.get_channel(name).arity == 1) channels.push_back(name);
    }
  }
  for (const std::string& name : channels) {
    for (const record_component& c : components_of(layout, name)) {
      plan.values.push_back({c, name});
    }
  }
  return plan;
}

double element(const char* record, const record_component& c) {
  return zykio::element_as_double(c.type, record + c.offset);
}

// The value as float32, out-of-range values as infinities (a plain cast would be undefined).
float to_float(double value) {
  if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// Calls f(record) for the records of the stream in file order, up to `limit` of them, with a
// progress line called `step` when that is allowed and the run is long.
template <class F>
void for_each_record(zykio::zyk_ifstream& in, std::uint64_t limit, const progress_policy& policy,
                     const char* step, F f) {
  record_progress progress(policy, in, step, limit);
  const std::uint64_t size = in.record_size();
  const std::uint64_t batch = std::max<std::uint64_t>((1 << 16) / size, 1);
  std::vector<char> buffer(batch * size);
  std::uint64_t seen = 0;
  while (const std::uint64_t got = in.read_records(buffer.data(), std::min(batch, limit - seen))) {
    for (std::uint64_t r = 0; r < got; ++r) f(buffer.data() + r * size);
    seen += got;
    progress.update();
  }
  progress.clear();
}

struct survey {
  std::uint64_t count = 0;
  std::uint64_t drawable = 0;
  std::uint64_t beyond_float32 = 0;  ///< finite positions that float32 cannot hold
  position_bounds bounds;            ///< of the drawable positions
};

// First read: how many records, how many drawable, their bounds and the value ranges.
survey survey_records(zykio::zyk_ifstream& in, record_plan& plan, const progress_policy& policy) {
  survey s;
  const std::uint64_t all = std::numeric_limits<std::uint64_t>::max();
  for_each_record(in, all, policy, "measuring", [&](const char* record) {
    ++s.count;
    double p[3];
    for (int k = 0; k < 3; ++k) p[k] = element(record, plan.position[k]);
    if (!is_finite_float32_position(p)) {
      if (is_finite_position(p)) ++s.beyond_float32;
      return;
    }
    s.bounds.add(p);
    ++s.drawable;
    for (value_component& v : plan.values) {
      const double value = element(record, v.component);
      if (!std::isfinite(value)) continue;
      v.min = std::min(v.min, value);
      v.max = std::max(v.max, value);
    }
  });
  return s;
}

void store_float(unsigned char* at, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

std::uint64_t round_up_4(std::uint64_t n) {
  return (n + 3) / 4 * 4;
}

// The data block's offsets for n points.
struct block_layout {
  std::uint64_t position = 0;
  std::uint64_t color = 0;  ///< meaningful with a Color channel only
  std::vector<std::uint64_t> values;
  std::uint64_t bytes = 0;

  block_layout(const record_plan& plan, std::uint64_t n) {
    bytes = 12 * n;
    if (plan.has_color) {
      color = bytes;
      bytes = round_up_4(bytes + 3 * n);
    }
    for (std::size_t i = 0; i < plan.values.size(); ++i) {
      values.push_back(bytes);
      bytes += 4 * n;
    }
  }
};

// Second read: the sampled records into the data block. It reads as many records as the
// first read found, so that a file still being written (--unclosed) gives the same ones.
std::vector<unsigned char> collect_points(zykio::zyk_ifstream& in, const record_plan& plan,
                                          const survey& s, std::uint64_t max_points,
                                          const block_layout& block,
                                          const progress_policy& policy) {
  even_sample sample(s.drawable, max_points);
  std::vector<unsigned char> data(block.bytes);
  std::uint64_t count = 0;
  std::uint64_t drawable_seen = 0;
  std::uint64_t i = 0;  // the next point
  for_each_record(in, s.count, policy, "sampling", [&](const char* record) {
    ++count;
    double p[3];
    for (int k = 0; k < 3; ++k) p[k] = element(record, plan.position[k]);
    if (!is_finite_float32_position(p)) return;
    ++drawable_seen;
    if (!sample.take()) return;
    for (int k = 0; k < 3; ++k) store_float(&data[block.position + 12 * i + 4 * k], to_float(p[k]));
    if (plan.has_color) {
      for (int k = 0; k < 3; ++k) {
        data[block.color + 3 * i + k] = colour_byte(element(record, plan.color[k]));
      }
    }
    for (std::size_t v = 0; v < plan.values.size(); ++v) {
      store_float(&data[block.values[v] + 4 * i],
                  to_float(element(record, plan.values[v].component)));
    }
    ++i;
  });
  if (count != s.count || drawable_seen != s.drawable || i != sample.size()) {
    throw std::runtime_error(in.get_file_name() + ": the file changed while it was read");
  }
  return data;
}

std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void append_number_list(std::string& json, const double values[3]) {
  json += '[';
  for (int k = 0; k < 3; ++k) {
    if (k > 0) json += ',';
    append_json_number(json, values[k]);
  }
  json += ']';
}

std::string metadata(const zykio::zyk_ifstream& in, const record_plan& plan, const survey& s,
                     std::uint64_t points, const block_layout& block) {
  const zykio::zyk_layout& layout = in.get_layout();
  std::string json = "{\"file\":";
  append_json_string(json, base_name(in.get_file_name()));
  json += ",\"count\":" + std::to_string(s.count);
  json += ",\"drawable\":" + std::to_string(s.drawable);
  json += ",\"beyond_float32\":" + std::to_string(s.beyond_float32);
  json += ",\"points\":" + std::to_string(points);
  json += ",\"channels\":[";
  for (std::uint64_t i = 0; i < layout.num_channels(); ++i) {
    const std::string& name = layout.get_channel_name(i);
    const zykio::zyk_channel& channel = layout.get_channel(name);
    if (i > 0) json += ',';
    json += "{\"name\":";
    append_json_string(json, name);
    json += ",\"type\":";
    append_json_string(json, zykio::data_types::names[channel.type]);
    json += ",\"arity\":" + std::to_string(channel.arity) + "}";
  }
  json += "],\"bounds\":";
  if (!s.bounds.empty) {
    json += "{\"min\":";
    append_number_list(json, s.bounds.min);
    json += ",\"max\":";
    append_number_list(json, s.bounds.max);
    json += '}';
  } else {
    json += "null";
  }
  const view_axes axes = choose_view_axes(s.bounds);
  json += ",\"view_axes\":[" + std::to_string(axes.right) + "," + std::to_string(axes.up) + "]";
  json += ",\"layout\":{\"position\":" + std::to_string(block.position) +
          ",\"color\":" + (plan.has_color ? std::to_string(block.color) : std::string("null")) +
          ",\"bytes\":" + std::to_string(block.bytes) + "}";
  json += ",\"values\":[";
  for (std::size_t v = 0; v < plan.values.size(); ++v) {
    const value_component& value = plan.values[v];
    if (v > 0) json += ',';
    json += "{\"name\":";
    append_json_string(json, value.component.name);
    json += ",\"channel\":";
    append_json_string(json, value.channel);
    json += ",\"type\":";
    append_json_string(json, zykio::data_types::names[value.component.type]);
    json += ",\"min\":";
    append_json_number(json, value.min);  // null when no finite value was seen
    json += ",\"max\":";
    append_json_number(json, value.max);
    json += ",\"offset\":" + std::to_string(block.values[v]) + "}";
  }
  json += "]}";
  return json;
}

// The page around the two parts that the writer fills in.
struct page_parts {
  std::string_view before_meta, between, after_data;

  page_parts() {
    constexpr std::string_view meta_marker = "@ZYK_META@";
    constexpr std::string_view data_marker = "@ZYK_DATA@";
    const std::string_view page = viewer_page();
    const std::size_t meta = page.find(meta_marker);
    const std::size_t data = page.find(data_marker);
    if (meta == std::string_view::npos || data == std::string_view::npos || data < meta) {
      throw std::logic_error("zykinfo's viewer page lacks its markers");
    }
    before_meta = page.substr(0, meta);
    between = page.substr(meta + meta_marker.size(), data - meta - meta_marker.size());
    after_data = page.substr(data + data_marker.size());
  }
};

}  // namespace

void write_html_page(const std::string& file, zykio::zyk_read_options options,
                     const html_settings& settings) {
  check_output(settings.path, file, "--html", "page");
  zykio::zyk_ifstream in;
  in.open(file, options);
  record_plan plan = plan_records(in, settings);
  zyktools::replacing_file output(settings.path);

  const survey s = survey_records(in, plan, settings.progress);
  const std::uint64_t points = std::min(s.drawable, settings.max_points);
  const block_layout block(plan, points);
  in.open(file, options);
  if (in.record_size() != plan.record_size) {
    throw std::runtime_error(file + ": the file changed while it was read");
  }
  const std::vector<unsigned char> data =
      collect_points(in, plan, s, settings.max_points, block, settings.progress);
  const std::string meta = metadata(in, plan, s, points, block);
  in.close();

  const page_parts page;
  std::ofstream out(output.temp_path(), std::ios::binary | std::ios::trunc);
  out << page.before_meta << meta << page.between;
  write_base64(out, data.data(), data.size());
  out << page.after_data;
  out.close();
  if (!out) throw std::runtime_error(settings.path + ": cannot write the HTML file");
  output.commit();
}

}  // namespace zykinfo
