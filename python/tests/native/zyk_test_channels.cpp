// zyk_test_channels: prints the tools' table of well-known channels, their colour rule and
// their direction rule, for the Python tests to compare with the package's own:
//
//   {"channels": [{"name": "Position", "arity": 3, "type": "float32", "ply": ["x", "y", "z"],
//                  "ply_also": [], "vdb": "P", "blender": "position",
//                  "blender_type": "FLOAT_VECTOR", "turns": "scaled"}, ...],
//    "colour_full": {"Color": {"int16": [0, 0, 0, 0, 0, 0], ...}, "Colour": {...}},
//    "turning": {"Position": "scaled", ..., "Other": null}}
//
// "ply_also" is a list of spellings, each a list of names (Normal's [["normal_x", ...]]);
// "type" is null for a channel the export does not write; "colour_full" is colour_full() of
// each name and type for the arities 0 to 5.
#include <zykio/data_types.hpp>

#include <cstdio>
#include <string>

#include "tools/common/colour_rule.hpp"
#include "tools/common/well_known_channels.hpp"

namespace {

std::string text(const char* value) {
  return value == nullptr ? "null" : "\"" + std::string(value) + "\"";
}

std::string names(const zyktools::ply_names& list) {
  std::string out = "[";
  for (int i = 0; i < 4 && list[i] != nullptr; ++i) out += (i ? ", " : "") + text(list[i]);
  return out + "]";
}

std::string spellings(const zyktools::ply_spellings& list) {
  std::string out = "[";
  for (int i = 0; i < 3 && list[i][0] != nullptr; ++i) out += (i ? ", " : "") + names(list[i]);
  return out + "]";
}

const char* turns(zyktools::turning t) {
  switch (t) {
    case zyktools::turning::scaled:
      return "scaled";
    case zyktools::turning::unit:
      return "unit";
    case zyktools::turning::none:
      break;
  }
  return nullptr;
}

}  // namespace

int main() {
  namespace data_types = zykio::data_types;
  std::printf("{\"channels\": [");
  bool first = true;
  for (const zyktools::well_known_channel& c : zyktools::well_known_channels) {
    std::printf(
        "%s\n  {\"name\": %s, \"arity\": %llu, \"type\": %s, \"ply\": %s, \"ply_also\": %s, "
        "\"vdb\": %s, \"blender\": %s, \"blender_type\": %s, \"turns\": %s}",
        first ? "" : ",", text(c.name).c_str(), static_cast<unsigned long long>(c.arity),
        text(c.exported ? data_types::names[c.type] : nullptr).c_str(), names(c.ply).c_str(),
        spellings(c.ply_also).c_str(), text(c.vdb).c_str(), text(c.blender).c_str(),
        text(c.blender_type).c_str(), text(turns(c.turns)).c_str());
    first = false;
  }
  std::printf("],\n \"colour_full\": {");
  const char* colour_names[] = {"Color", "Colour", "color"};
  for (int n = 0; n < 3; ++n) {
    std::printf("%s\"%s\": {", n ? ", " : "", colour_names[n]);
    for (int code = 0; code < data_types::type_count; ++code) {
      const auto type = static_cast<data_types::enum_t>(code);
      std::printf("%s\"%s\": [", code ? ", " : "", data_types::names[type]);
      for (std::uint64_t arity = 0; arity <= 5; ++arity) {
        std::printf("%s%.0f", arity ? ", " : "",
                    zyktools::colour_full(colour_names[n], type, arity));
      }
      std::printf("]");
    }
    std::printf("}");
  }
  std::printf("},\n \"turning\": {");
  first = true;
  for (const zyktools::well_known_channel& c : zyktools::well_known_channels) {
    std::printf("%s\"%s\": %s", first ? "" : ", ", c.name,
                text(turns(zyktools::turning_of(c.name))).c_str());
    first = false;
  }
  std::printf(", \"Other\": %s}}\n", text(turns(zyktools::turning_of("Other"))).c_str());
  return 0;
}
