/*
 * Writes the page's metadata as one JSON object, built by hand in a single string. page_metadata
 * sets the order of the members and hands the nested lists and objects to the helpers, which
 * append to the same string. Names pass through append_json_string and doubles through
 * append_json_number, while integers are written directly. Point counts, offsets and sizes are
 * copied as they stand, so they must be final before the call.
 */
#include "page_metadata.hpp"

#include <cstddef>
#include <vector>

#include "json_text.hpp"
#include "tools/zykinfo/drawable_points.hpp"

namespace zykinfo {
namespace {

// The file's name without its folder (on Windows, after a backslash or a drive too).
std::string base_name(const std::string& path) {
#if defined(_WIN32)
  auto slash = path.find_last_of("/\\");
  // A drive without a separator counts as a folder: "C:out.zyk" has its cut at index 1 and gives
  // "out.zyk".
  if (slash == std::string::npos && path.size() >= 2 && path[1] == ':') slash = 1;
#else
  const auto slash = path.find_last_of('/');
#endif
  // A path with no separator is returned whole, and one that ends in a separator gives an empty
  // name.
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

// The comma comes first, so this cannot write an object's first member. The key is not escaped and
// must be plain text.
void append_offset(std::string& json, const char* key, std::uint64_t offset) {
  json += ",\"";
  json += key;
  json += "\":" + std::to_string(offset);
}

// The sample the page holds: all drawable records, an even sample, or chosen by ID or index.
const char* sample_kind(const page_facts& facts, const page_survey& s) {
  // Tested first, so a sequence whose drawable records are all embedded says "all" whether or not
  // it has an ID. The quotes are part of the returned text, which goes into the JSON unescaped.
  if (facts.points == s.drawable) return "\"all\"";
  if (!facts.sequence) return "\"even\"";
  // The first frame's plan speaks for the whole sequence, so there must be at least one frame
  // here.
  return s.frames.front().plan.has_id ? "\"ID\"" : "\"index\"";
}

void append_channels(std::string& json, const zykio::zyk_layout& layout) {
  json += '[';
  for (std::uint64_t i = 0; i < layout.num_channels(); ++i) {
    // The index gives the table order; the channel itself is then looked up by its name.
    const std::string& channel_name = layout.get_channel_name(i);
    const zykio::zyk_channel& channel = layout.get_channel(channel_name);
    if (i > 0) json += ',';
    json += "{\"name\":";
    append_json_string(json, channel_name);
    json += ",\"type\":";
    append_json_string(json, zykio::data_types::names[channel.type]);
    json += ",\"arity\":" + std::to_string(channel.arity) + "}";
  }
  json += ']';
}

void append_bounds(std::string& json, const position_bounds& bounds) {
  // With no drawable position there is no box, and null tells the page so instead of giving it
  // made-up corners.
  if (bounds.empty) {
    json += "null";
    return;
  }
  json += "{\"min\":";
  append_number_list(json, bounds.min);
  json += ",\"max\":";
  append_number_list(json, bounds.max);
  json += '}';
}

void append_values(std::string& json, const std::vector<value_choice>& values) {
  json += '[';
  for (std::size_t v = 0; v < values.size(); ++v) {
    const value_choice& value = values[v];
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
  json += ']';
}

// Writes one entry of "frames". Members that do not apply are written as null rather than left
// out, except "channels", which appears only for a frame with its own table. The offsets are those
// held in `frame`, so any move_block has to come before this.
void append_frame(std::string& json, const frame_part& frame, bool sequence, bool color) {
  json += "{\"frame\":" + (sequence ? std::to_string(frame.number) : std::string("null"));
  json += ",\"file\":";
  append_json_string(json, base_name(frame.file));
  json += ",\"count\":" + std::to_string(frame.count);
  json += ",\"drawable\":" + std::to_string(frame.drawable);
  json += ",\"points\":" + std::to_string(frame.points);
  append_offset(json, "position", frame.position);
  // Without colours on the page the stored offset has no meaning, as the layout never sets it, so
  // null is written.
  json += ",\"color\":" + (color ? std::to_string(frame.color) : std::string("null"));
  json += ",\"values\":[";
  for (std::size_t v = 0; v < frame.values.size(); ++v) {
    if (v > 0) json += ',';
    // Entries keep their places, null included, because a value is matched to the page's "values"
    // list by index.
    json += frame.values[v] == no_value ? std::string("null") : std::to_string(frame.values[v]);
  }
  json += ']';
  if (frame.own_table) {
    json += ",\"channels\":";
    append_channels(json, frame.table);
  }
  json += '}';
}

}  // namespace

std::string page_metadata(const page_facts& facts, const zykio::zyk_layout& layout,
                          const page_survey& s) {
  std::string json = "{\"file\":";
  append_json_string(json, base_name(facts.name));
  json += ",\"count\":" + std::to_string(s.count);
  json += ",\"drawable\":" + std::to_string(s.drawable);
  json += ",\"beyond_float32\":" + std::to_string(s.beyond_float32);
  json += ",\"points\":" + std::to_string(facts.points);
  json += ",\"sequence\":";
  json += facts.sequence ? "true" : "false";
  json += ",\"fps\":" + std::to_string(facts.fps);
  json += ",\"sample\":";
  json += sample_kind(facts, s);
  json += ",\"channels\":";
  append_channels(json, layout);
  json += ",\"bounds\":";
  append_bounds(json, s.bounds);
  // The axes are chosen even when the bounds are empty, so "view_axes" is an array of two numbers
  // in either case.
  const view_axes axes = choose_view_axes(s.bounds);
  json += ",\"view_axes\":[" + std::to_string(axes.right) + "," + std::to_string(axes.up) + "]";
  json += ",\"color\":";
  json += facts.color ? "true" : "false";
  json += ",\"bytes\":" + std::to_string(facts.bytes);
  json += ",\"deflated\":" + std::to_string(facts.deflated);
  json += ",\"values\":";
  append_values(json, s.values);
  json += ",\"frames\":[";
  // Frames are written in survey order, and an empty survey leaves an empty array.
  for (std::size_t f = 0; f < s.frames.size(); ++f) {
    if (f > 0) json += ',';
    append_frame(json, s.frames[f], facts.sequence, facts.color);
  }
  json += "]}";
  return json;
}

}  // namespace zykinfo
