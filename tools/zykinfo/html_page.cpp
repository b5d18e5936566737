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
#include "id_sample.hpp"
#include "json_text.hpp"
#include "output_check.hpp"
#include "record_components.hpp"
#include "record_progress.hpp"
#include "viewer_page.hpp"

namespace zykinfo {
namespace {

// A value the page can colour by: one component of a channel, or the length of a vector
// channel; and its range over the drawable records of every frame.
struct value_choice {
  std::string name;  ///< "Density", "Velocity.x" or "|Velocity|"
  std::string channel;
  bool length = false;
  zykio::data_types::enum_t type = zykio::data_types::float32;
  std::uint64_t component = 0;  ///< of the channel, when not a length
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
};

// The channel a name in --color-channels stands for: "|Velocity|" is Velocity's length.
bool is_length_name(const std::string& name) {
  return name.size() > 2 && name.front() == '|' && name.back() == '|';
}

// The values of the page, decided from the first file's table.
std::vector<value_choice> choose_values(const zykio::zyk_layout& layout, const std::string& file,
                                        const html_settings& settings) {
  std::vector<std::string> names;
  if (settings.color_channels_given) {
    for (const std::string& name : settings.color_channels) {
      const std::string channel = is_length_name(name) ? name.substr(1, name.size() - 2) : name;
      if (!layout.has_channel(channel)) {
        throw std::runtime_error(file + ": there is no channel named \"" + channel +
                                 "\" to colour by");
      }
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  } else {
    // Every channel of one component, and the length of every other vector (a speed).
    for (std::uint64_t i = 0; i < layout.num_channels(); ++i) {
      const std::string& name = layout.get_channel_name(i);
      const std::uint64_t arity = layout.get_channel(name).arity;
      if (arity == 1) names.push_back(name);
      if (arity > 1 && name != "Position" && name != "Color") names.push_back("|" + name + "|");
    }
  }
  std::vector<value_choice> values;
  for (const std::string& name : names) {
    const bool length = is_length_name(name);
    const std::string channel = length ? name.substr(1, name.size() - 2) : name;
    const zykio::zyk_channel& c = layout.get_channel(channel);
    if (length) {
      values.push_back({name, channel, true, c.type});
      continue;
    }
    for (std::uint64_t j = 0; j < c.arity; ++j) {
      values.push_back({zyktools::component_name(channel, c.arity, j), channel, false, c.type, j});
    }
  }
  return values;
}

// Where one file's inputs sit in its records.
struct record_plan {
  std::uint64_t record_size = 0;
  record_component position[3];
  bool has_color = false;
  record_component color[3];
  double color_scale = 1;  ///< see drawn_channels
  std::vector<std::vector<record_component>> values;  ///< the elements of each value
  bool has_id = false;                                ///< an "ID" channel of one component
  record_component id;
};

std::vector<record_component> components_of(const zykio::zyk_layout& layout,
                                            const std::string& channel) {
  std::vector<record_component> components;
  append_channel_components(components, layout, channel);
  return components;
}

record_plan plan_records(const zykio::zyk_ifstream& in, const std::vector<value_choice>& values) {
  const zykio::zyk_layout& layout = in.get_layout();
  const std::string& file = in.get_file_name();
  const drawn_channels drawn = find_drawn_channels(layout, file);
  record_plan plan;
  plan.record_size = in.record_size();
  const std::vector<record_component> position = components_of(layout, "Position");
  std::copy(position.begin(), position.end(), plan.position);
  if (drawn.has_color) {
    plan.has_color = true;
    plan.color_scale = drawn.color_scale;
    const std::vector<record_component> color = components_of(layout, "Color");
    std::copy(color.begin(), color.end(), plan.color);
  }
  for (const value_choice& v : values) {
    if (!layout.has_channel(v.channel)) {
      throw std::runtime_error(file + ": there is no channel named \"" + v.channel +
                               "\" to colour by");
    }
    std::vector<record_component> all = components_of(layout, v.channel);
    if (v.length) {
      plan.values.push_back(all);
    } else if (v.component < all.size()) {
      plan.values.push_back({all[v.component]});
    } else {
      throw std::runtime_error(file + ": the channel \"" + v.channel + "\" has no component " +
                               v.name);
    }
  }
  if (layout.has_channel("ID") && layout.get_channel("ID").arity == 1) {
    plan.has_id = true;
    plan.id = components_of(layout, "ID").front();
  }
  return plan;
}

double element(const char* record, const record_component& c) {
  return zykio::element_as_double(c.type, record + c.offset);
}

// A value of a record: its one element, or the length of its elements.
double value_of(const char* record, const std::vector<record_component>& elements) {
  if (elements.size() == 1) return element(record, elements.front());
  double squares = 0;
  for (const record_component& c : elements) {
    const double e = element(record, c);
    squares += e * e;
  }
  return std::sqrt(squares);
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

// The sample key of a record: the hash of its ID, or of its index in the file without one.
std::uint64_t sample_key(const record_plan& plan, const char* record, std::uint64_t index) {
  return id_hash(plan.has_id ? element(record, plan.id) : static_cast<double>(index));
}

bool drawable_position(const record_plan& plan, const char* record, double p[3]) {
  for (int k = 0; k < 3; ++k) p[k] = element(record, plan.position[k]);
  return is_finite_float32_position(p);
}

// What the page holds of one file.
struct frame_part {
  std::string file;
  std::int64_t number = 0;  ///< the frame number, in a sequence
  record_plan plan;
  std::uint64_t count = 0;
  std::uint64_t drawable = 0;
  std::uint64_t points = 0;
  std::uint64_t position = 0;  ///< byte offsets in the page's data
  std::uint64_t color = 0;
  std::vector<std::uint64_t> values;
};

// What the first read finds over every file.
struct survey {
  std::vector<value_choice> values;
  std::vector<frame_part> frames;
  position_bounds bounds;  ///< of the drawable positions
  id_sample ids;           ///< of the drawable records, for a sequence
  std::uint64_t count = 0;
  std::uint64_t drawable = 0;
  std::uint64_t beyond_float32 = 0;  ///< finite positions that float32 cannot hold
};

// First read of one file: its records, those drawable, their bounds, the value ranges and,
// for a sequence, the sample keys.
void survey_file(zykio::zyk_ifstream& in, frame_part& frame, survey& s, bool sequence,
                 const progress_policy& policy) {
  const std::uint64_t all = std::numeric_limits<std::uint64_t>::max();
  for_each_record(in, all, policy, "measuring", [&](const char* record) {
    const std::uint64_t index = frame.count++;
    double p[3];
    if (!drawable_position(frame.plan, record, p)) {
      if (is_finite_position(p)) ++s.beyond_float32;
      return;
    }
    s.bounds.add(p);
    ++frame.drawable;
    if (sequence) s.ids.count(sample_key(frame.plan, record, index));
    for (std::size_t v = 0; v < s.values.size(); ++v) {
      const double value = value_of(record, frame.plan.values[v]);
      if (!std::isfinite(value)) continue;
      s.values[v].min = std::min(s.values[v].min, value);
      s.values[v].max = std::max(s.values[v].max, value);
    }
  });
  s.count += frame.count;
  s.drawable += frame.drawable;
}

void store_float(std::vector<unsigned char>& data, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 4; ++i) data.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

void pad_to_4(std::vector<unsigned char>& data) {
  while (data.size() % 4 != 0) data.push_back(0);
}

// The sampled records of one file, in file order, before they join the page's data.
struct frame_points {
  std::vector<float> positions;
  std::vector<unsigned char> colours;
  std::vector<std::vector<float>> values;
};

// Appends one file's block: positions, colours (when the page has them), then each value,
// each part starting at a multiple of 4; notes the offsets in `frame`.
void append_block(std::vector<unsigned char>& data, frame_part& frame, const frame_points& points,
                  bool page_has_color) {
  frame.points = points.positions.size() / 3;
  frame.position = data.size();
  for (const float f : points.positions) store_float(data, f);
  if (page_has_color) {
    frame.color = data.size();
    data.insert(data.end(), points.colours.begin(), points.colours.end());
    pad_to_4(data);
  }
  for (const std::vector<float>& values : points.values) {
    frame.values.push_back(data.size());
    for (const float f : values) store_float(data, f);
  }
}

// Second read of one file: its sampled records into the page's data. It reads as many
// records as the first read found, so that a file still being written (--unclosed) gives
// the same ones. `take` says whether the next drawable record is kept, from the record and
// its index in the file.
template <class Take>
void collect_file(zykio::zyk_ifstream& in, frame_part& frame, bool page_has_color,
                  std::vector<unsigned char>& data, const progress_policy& policy, Take take) {
  frame_points points;
  points.values.resize(frame.plan.values.size());
  std::uint64_t count = 0;
  std::uint64_t drawable_seen = 0;
  for_each_record(in, frame.count, policy, "sampling", [&](const char* record) {
    const std::uint64_t index = count++;
    double p[3];
    if (!drawable_position(frame.plan, record, p)) return;
    ++drawable_seen;
    if (!take(record, index)) return;
    for (int k = 0; k < 3; ++k) points.positions.push_back(to_float(p[k]));
    for (int k = 0; k < 3 && page_has_color; ++k) {
      points.colours.push_back(
          frame.plan.has_color
              ? colour_byte(element(record, frame.plan.color[k]) * frame.plan.color_scale)
              : 255);
    }
    for (std::size_t v = 0; v < frame.plan.values.size(); ++v) {
      points.values[v].push_back(to_float(value_of(record, frame.plan.values[v])));
    }
  });
  if (count != frame.count || drawable_seen != frame.drawable) {
    throw std::runtime_error(frame.file + ": the file changed while it was read");
  }
  append_block(data, frame, points, page_has_color);
}

// The file's name without its folder (on Windows, after a backslash or a drive too).
std::string base_name(const std::string& path) {
#if defined(_WIN32)
  auto slash = path.find_last_of("/\\");
  if (slash == std::string::npos && path.size() >= 2 && path[1] == ':') slash = 1;
#else
  const auto slash = path.find_last_of('/');
#endif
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

void append_offset(std::string& json, const char* key, std::uint64_t offset) {
  json += ",\"";
  json += key;
  json += "\":" + std::to_string(offset);
}

std::string metadata(const std::string& name, const zykio::zyk_layout& layout, const survey& s,
                     bool sequence, bool page_has_color, const html_settings& settings,
                     std::uint64_t points, std::uint64_t bytes) {
  std::string json = "{\"file\":";
  append_json_string(json, base_name(name));
  json += ",\"count\":" + std::to_string(s.count);
  json += ",\"drawable\":" + std::to_string(s.drawable);
  json += ",\"beyond_float32\":" + std::to_string(s.beyond_float32);
  json += ",\"points\":" + std::to_string(points);
  json += ",\"sequence\":";
  json += sequence ? "true" : "false";
  json += ",\"fps\":" + std::to_string(settings.fps);
  json += ",\"sample\":";
  if (points == s.drawable) {
    json += "\"all\"";
  } else if (!sequence) {
    json += "\"even\"";
  } else {
    json += s.frames.front().plan.has_id ? "\"ID\"" : "\"index\"";
  }
  json += ",\"channels\":[";
  for (std::uint64_t i = 0; i < layout.num_channels(); ++i) {
    const std::string& channel_name = layout.get_channel_name(i);
    const zykio::zyk_channel& channel = layout.get_channel(channel_name);
    if (i > 0) json += ',';
    json += "{\"name\":";
    append_json_string(json, channel_name);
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
  json += ",\"color\":";
  json += page_has_color ? "true" : "false";
  json += ",\"bytes\":" + std::to_string(bytes);
  json += ",\"values\":[";
  for (std::size_t v = 0; v < s.values.size(); ++v) {
    const value_choice& value = s.values[v];
    if (v > 0) json += ',';
    json += "{\"name\":";
    append_json_string(json, value.name);
    json += ",\"channel\":";
    append_json_string(json, value.channel);
    json += ",\"type\":";
    append_json_string(json, zykio::data_types::names[value.type]);
    json += ",\"length\":";
    json += value.length ? "true" : "false";
    json += ",\"min\":";
    append_json_number(json, value.min);  // null when no finite value was seen
    json += ",\"max\":";
    append_json_number(json, value.max);
    json += '}';
  }
  json += "],\"frames\":[";
  for (std::size_t f = 0; f < s.frames.size(); ++f) {
    const frame_part& frame = s.frames[f];
    if (f > 0) json += ',';
    json += "{\"frame\":" + (sequence ? std::to_string(frame.number) : std::string("null"));
    json += ",\"file\":";
    append_json_string(json, base_name(frame.file));
    json += ",\"count\":" + std::to_string(frame.count);
    json += ",\"drawable\":" + std::to_string(frame.drawable);
    json += ",\"points\":" + std::to_string(frame.points);
    append_offset(json, "position", frame.position);
    json += ",\"color\":" + (page_has_color ? std::to_string(frame.color) : std::string("null"));
    json += ",\"values\":[";
    for (std::size_t v = 0; v < frame.values.size(); ++v) {
      if (v > 0) json += ',';
      json += std::to_string(frame.values[v]);
    }
    json += "]}";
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
    // The order matters as well as the presence: a data marker ahead of the metadata one would
    // make the unsigned length of `between` wrap around.
    if (meta == std::string_view::npos || data == std::string_view::npos || data < meta) {
      throw std::logic_error("zykinfo's viewer page lacks its markers");
    }
    // With the markers, ten characters each, at 100 and 150, `before_meta` is the first 100
    // characters, `between` the 40 from 110, and `after_data` starts at 160.
    before_meta = page.substr(0, meta);
    between = page.substr(meta + meta_marker.size(), data - meta - meta_marker.size());
    after_data = page.substr(data + data_marker.size());
  }
};

// Opens `frame`'s file, checking that its record size is what the first read planned.
void reopen(zykio::zyk_ifstream& in, const frame_part& frame, zykio::zyk_read_options options) {
  in.open(frame.file, options);
  if (in.record_size() != frame.plan.record_size) {
    throw std::runtime_error(frame.file + ": the file changed while it was read");
  }
}

}  // namespace

void write_html_page(const page_input& input, zykio::zyk_read_options options,
                     const html_settings& settings) {
  check_output(settings.path, input.files, "--html", "page");
  const bool sequence = !input.frames.empty();
  zykio::zyk_ifstream in;
  survey s;
  zykio::zyk_layout first_layout;
  std::unique_ptr<zyktools::replacing_file> output;
  for (std::size_t f = 0; f < input.files.size(); ++f) {
    in.open(input.files[f], options);
    if (f == 0) {
      s.values = choose_values(in.get_layout(), input.files[f], settings);
      first_layout = in.get_layout();
    }
    frame_part frame;
    frame.file = input.files[f];
    frame.number = sequence ? input.frames[f] : 0;
    frame.plan = plan_records(in, s.values);
    if (!output) output = std::make_unique<zyktools::replacing_file>(settings.path);
    s.frames.push_back(frame);
    survey_file(in, s.frames.back(), s, sequence, settings.progress);
  }
  bool page_has_color = false;
  for (const frame_part& frame : s.frames) page_has_color = page_has_color || frame.plan.has_color;

  std::vector<unsigned char> data;
  std::uint64_t points = 0;
  if (!sequence) {
    frame_part& frame = s.frames.front();
    even_sample sample(frame.drawable, settings.max_points);
    reopen(in, frame, options);
    collect_file(in, frame, page_has_color, data, settings.progress,
                 [&](const char*, std::uint64_t) { return sample.take(); });
    points = frame.points;
  } else {
    const std::uint64_t kept = s.ids.choose(settings.max_points);
    for (frame_part& frame : s.frames) {
      reopen(in, frame, options);
      collect_file(in, frame, page_has_color, data, settings.progress,
                   [&](const char* record, std::uint64_t index) {
                     return s.ids.keeps(sample_key(frame.plan, record, index));
                   });
      points += frame.points;
    }
    if (points != kept) {
      throw std::runtime_error(input.name + ": the sequence changed while it was read");
    }
  }
  in.close();
  const std::string meta = metadata(input.name, first_layout, s, sequence, page_has_color, settings,
                                    points, data.size());

  const page_parts page;
  std::ofstream out(output->temp_path(), std::ios::binary | std::ios::trunc);
  out << page.before_meta << meta << page.between;
  write_base64(out, data.data(), data.size());
  out << page.after_data;
  out.close();
  if (!out) throw std::runtime_error(settings.path + ": cannot write the HTML file");
  output->commit();
}

}  // namespace zykinfo
