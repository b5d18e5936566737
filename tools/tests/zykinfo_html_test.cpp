// Runs zykinfo --html on small files and reads the page back: its metadata (JSON, parsed by
// nlohmann-json) and its particles (base64 of deflated 16-bit codes, decoded, inflated and
// turned back into numbers here), compared with what the reader reads from the same file,
// within the codes' steps.
#include <nlohmann/json.hpp>
#include <zykio/zyk_ifstream.hpp>
#include <zykio/zyk_ofstream.hpp>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "colour_cases.hpp"
#include "tools/zykinfo/page/even_sample.hpp"
#include "zykio/tests/zyk_export_record.hpp"
#include "zykio/tests/zyk_file_support.hpp"
#include "zykio/tests/zyk_read_test_support.hpp"

#include "zykinfo_run.hpp"

namespace fs = std::filesystem;
using namespace zykio;
using zyk_test::run_zykinfo;
using zyk_test::tool_result;

namespace {

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

std::vector<unsigned char> decode_base64(const std::string& text) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<unsigned char> bytes;
  unsigned bits = 0;
  int held = 0;
  for (const char c : text) {
    if (c == '=') break;
    const std::size_t value = alphabet.find(c);
    if (value == std::string::npos) {
      ADD_FAILURE() << "not base64: '" << c << "'";
      return {};
    }
    bits = (bits << 6) | static_cast<unsigned>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<unsigned char>(bits >> held));
    }
  }
  return bytes;
}

constexpr unsigned nan_code = 65535;

// What a page holds: the text of its two data scripts, decoded and inflated. Positions and
// values are 16-bit codes, each part their low bytes then their high bytes: a position's
// over the bounds (0 to 65535), a value's over its range (0 to 65534; NaN 65535).
struct page {
  std::string text;
  nlohmann::json meta;
  std::vector<unsigned char> data;

  // Code `i` of the part of `count` codes at `offset`.
  unsigned code_at(std::uint64_t offset, std::uint64_t count, std::uint64_t i) const {
    return data.at(offset + i) | (unsigned{data.at(offset + count + i)} << 8);
  }
  // Of the frame `f` (0 for one file).
  const nlohmann::json& frame(std::size_t f) const { return meta["frames"].at(f); }
  std::uint64_t points(std::size_t f) const { return frame(f)["points"].get<std::uint64_t>(); }
  double low(int axis) const { return meta["bounds"]["min"][axis].get<double>(); }
  double high(int axis) const { return meta["bounds"]["max"][axis].get<double>(); }
  // Half a code's step along the axis: the most a position may be off.
  double position_error(int axis) const { return (high(axis) - low(axis)) / 65535 / 2 * 1.0001; }
  double position(std::uint64_t point, int axis, std::size_t f = 0) const {
    const unsigned code =
        code_at(frame(f)["position"].get<std::uint64_t>(), 3 * points(f), 3 * point + axis);
    return low(axis) + code / 65535.0 * (high(axis) - low(axis));
  }
  unsigned colour(std::uint64_t point, int k, std::size_t f = 0) const {
    return data.at(frame(f)["color"].get<std::uint64_t>() + 3 * point + k);
  }
  unsigned value_code(std::size_t v, std::uint64_t point, std::size_t f = 0) const {
    return code_at(frame(f)["values"][v].get<std::uint64_t>(), points(f), point);
  }
  // The value back from its code: NaN, or a number of its range (whose ends infinities share).
  double value(std::size_t v, std::uint64_t point, std::size_t f = 0) const {
    const unsigned code = value_code(v, point, f);
    if (code == nan_code) return std::numeric_limits<double>::quiet_NaN();
    const double low = meta["values"][v]["min"].get<double>();
    const double high = meta["values"][v]["max"].get<double>();
    return high > low ? low + code / 65534.0 * (high - low) : low;
  }
  // Whether value v of the point is `expected`, to within half a step of its code.
  bool value_is(std::size_t v, std::uint64_t point, double expected, std::size_t f = 0) const {
    const unsigned code = value_code(v, point, f);
    if (std::isnan(expected)) return code == nan_code;
    if (std::isinf(expected)) return code == (expected > 0 ? 65534u : 0u);
    const double low = meta["values"][v]["min"].get<double>();
    const double high = meta["values"][v]["max"].get<double>();
    return std::abs(value(v, point, f) - expected) <= (high - low) / 65534 / 2 * 1.0001;
  }
};

std::vector<unsigned char> inflate_data(const std::vector<unsigned char>& deflated,
                                        std::size_t size) {
  std::vector<unsigned char> data(size);
  uLongf got = static_cast<uLongf>(size);
  const int status = uncompress(data.data(), &got, deflated.data(), deflated.size());
  EXPECT_EQ(status, Z_OK);
  EXPECT_EQ(got, size);
  return data;
}

std::string script_text(const std::string& html, const std::string& id) {
  const std::string open = "id=\"" + id + "\">";
  const std::size_t begin = html.find(open);
  if (begin == std::string::npos) return {};
  const std::size_t from = begin + open.size();
  return html.substr(from, html.find("</script>", from) - from);
}

page read_page(const fs::path& path) {
  page p;
  p.text = zyk_test::read_text(path);
  p.meta = nlohmann::json::parse(script_text(p.text, "zyk-meta"));
  const std::vector<unsigned char> deflated = decode_base64(script_text(p.text, "zyk-data"));
  EXPECT_EQ(deflated.size(), p.meta["deflated"].get<std::size_t>());
  p.data = inflate_data(deflated, p.meta["bytes"].get<std::size_t>());
  return p;
}

// The export's five channels, with values that exercise each rule: a NaN and an infinite
// position (not drawn), colours beyond 0..1 (clamped), a NaN and an infinite Density (left out
// of its range).
std::vector<zyk_test::export_record> known_particles() {
  std::vector<zyk_test::export_record> particles;
  for (int i = 0; i < 40; ++i) {
    const float f = static_cast<float>(i);
    particles.push_back({{f * 0.5f - 3, std::sin(f) * 2, static_cast<float>(i % 7)},
                         {f / 20 - 0.5f, 1 - f / 40, 0.5f},
                         {f, -f, 0.25f},
                         i / 39.0,
                         static_cast<std::uint16_t>(1000 + i)});
  }
  particles[10].position[0] = nan_f;
  particles[11].position[1] = -inf_f;
  particles[5].density = std::numeric_limits<double>::infinity();
  particles[6].density = std::numeric_limits<double>::quiet_NaN();
  particles[39].density = 7;  // the largest finite Density
  return particles;
}

// The records as the reader gives them back.
std::vector<zyk_test::export_record> read_all(const fs::path& path) {
  zyk_ifstream in;
  in.open(path.string());
  zyk_test::export_record r;
  r.bind_to(in);
  std::vector<zyk_test::export_record> all;
  while (in.read_next_particle()) all.push_back(r);
  return all;
}

TEST(ZykinfoHtml, EmbedsWhatTheReaderReads) {
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path file = zyk_test::write_export_file(dir / "known.zyk", known_particles());
  std::vector<zyk_test::export_record> drawn;
  for (const zyk_test::export_record& r : read_all(file)) {
    if (std::isfinite(r.position[0]) && std::isfinite(r.position[1]) &&
        std::isfinite(r.position[2])) {
      drawn.push_back(r);
    }
  }
  ASSERT_EQ(drawn.size(), 38u);

  // The value components each run embeds, and how to get one from a record.
  using getter = float (*)(const zyk_test::export_record&);
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> names;
    std::vector<getter> get;
  } cases[] = {
      {{},
       {"|Velocity|", "Density", "ID"},
       {[](const zyk_test::export_record& r) {
          const double x = r.velocity[0], y = r.velocity[1], z = r.velocity[2];
          return static_cast<float>(std::sqrt(x * x + y * y + z * z));
        },
        [](const zyk_test::export_record& r) { return static_cast<float>(r.density); },
        [](const zyk_test::export_record& r) { return static_cast<float>(r.id); }}},
      {{"--color-channels", "Velocity,Density"},
       {"Velocity.x", "Velocity.y", "Velocity.z", "Density"},
       {[](const zyk_test::export_record& r) { return r.velocity[0]; },
        [](const zyk_test::export_record& r) { return r.velocity[1]; },
        [](const zyk_test::export_record& r) { return r.velocity[2]; },
        [](const zyk_test::export_record& r) { return static_cast<float>(r.density); }}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names.front());
    const fs::path html = dir / "known.html";
    std::vector<std::string> args = {"--html", html.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(file.string());
    const tool_result r = run_zykinfo(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const page p = read_page(html);

    EXPECT_EQ(p.meta["file"], "known.zyk");
    EXPECT_EQ(p.meta["count"], 40);
    EXPECT_EQ(p.meta["drawable"], 38);
    EXPECT_EQ(p.meta["points"], 38);
    EXPECT_EQ(p.meta["sequence"], false);
    EXPECT_EQ(p.meta["sample"], "all");
    ASSERT_EQ(p.meta["frames"].size(), 1u);
    EXPECT_TRUE(p.frame(0)["frame"].is_null());
    EXPECT_EQ(p.frame(0)["file"], "known.zyk");
    EXPECT_EQ(p.frame(0)["points"], 38);
    EXPECT_EQ(p.meta["channels"],
              nlohmann::json::parse(R"([{"name":"Position","type":"float32","arity":3},
                                        {"name":"Color","type":"float16","arity":3},
                                        {"name":"Velocity","type":"float16","arity":3},
                                        {"name":"Density","type":"float64","arity":1},
                                        {"name":"ID","type":"uint16","arity":1}])"));
    for (int k = 0; k < 3; ++k) {
      float low = drawn[0].position[k], high = low;
      for (const zyk_test::export_record& d : drawn) {
        low = std::min(low, d.position[k]);
        high = std::max(high, d.position[k]);
      }
      EXPECT_EQ(p.meta["bounds"]["min"][k].get<double>(), low) << "axis " << k;
      EXPECT_EQ(p.meta["bounds"]["max"][k].get<double>(), high) << "axis " << k;
    }
    ASSERT_EQ(p.meta["values"].size(), c.names.size());
    for (std::size_t v = 0; v < c.names.size(); ++v) {
      EXPECT_EQ(p.meta["values"][v]["name"], c.names[v]);
    }

    for (std::size_t i = 0; i < drawn.size(); ++i) {
      SCOPED_TRACE("point " + std::to_string(i));
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(p.position(i, k), drawn[i].position[k], p.position_error(k));
        // Colours clamped to 0..1 and scaled to bytes as the PNG preview draws them.
        const float c01 = std::min(1.0f, std::max(0.0f, drawn[i].color[k]));
        EXPECT_EQ(p.colour(i, k), static_cast<unsigned>(std::lround(c01 * 255)));
      }
      for (std::size_t v = 0; v < c.names.size(); ++v) {
        EXPECT_TRUE(p.value_is(v, i, c.get[v](drawn[i])))
            << c.names[v] << ": " << p.value(v, i) << " vs " << c.get[v](drawn[i]);
      }
    }
  }

  // The ranges shown beside the colour map: finite values of the drawn particles only.
  const page p = read_page(dir / "known.html");
  EXPECT_EQ(p.meta["values"][3]["min"], 0.0);
  EXPECT_EQ(p.meta["values"][3]["max"], 7.0);
  EXPECT_EQ(p.meta["values"][0]["min"], 0.0);
  EXPECT_EQ(p.meta["values"][0]["max"], 39.0);
}

// Particles at x = 0, 1, 2, ... so that the page's positions tell which records it holds.
fs::path write_numbered(const fs::path& path, std::uint64_t total) {
  float position[3] = {0, 0, 0};
  zyk_ofstream stream;
  stream.bind("Position", position, 3, data_types::float32);
  stream.open(path.string());
  for (std::uint64_t i = 0; i < total; ++i) {
    position[0] = static_cast<float>(i);
    position[1] = static_cast<float>(i % 3);
    stream.write_next_particle();
  }
  stream.close();
  return path;
}

// The page's starting view: the axes the preview draws, decided by zykinfo (as [right, up])
// from the drawable positions alone.
// The colour rule: a Color of arity 3 or 4, floats as 0..1, uint8 / 255, uint16 / 65535; the
// page holds red, green and blue as bytes, and no colours for any other Color.
TEST(ZykinfoHtml, ColoursByTheColourRule) {
  const fs::path dir = zyk_test::scratch_dir();
  for (const zyk_test::colour_case& c : zyk_test::colour_cases()) {
    const std::string what =
        std::string(data_types::names[c.type]) + "[" + std::to_string(c.arity) + "]";
    SCOPED_TRACE(what);
    const fs::path zyk = zyk_test::write_colour_case(dir / (what + ".zyk"), c);
    const fs::path html = dir / (what + ".html");
    const tool_result r = run_zykinfo(dir, {"--html", html.string(), zyk.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const page p = read_page(html);
    EXPECT_EQ(p.meta["color"], c.is_colour);
    if (!c.is_colour) continue;
    for (int i = 0; i < 2; ++i) {
      const std::string drawn = std::to_string(p.colour(i, 0)) + "," +
                                std::to_string(p.colour(i, 1)) + "," +
                                std::to_string(p.colour(i, 2));
      EXPECT_EQ(drawn, c.drawn[i]) << i;
    }
  }
}

TEST(ZykinfoHtml, ViewAxesAreThePreviewsPlane) {
  const fs::path dir = zyk_test::scratch_dir();
  const struct {
    const char* what;
    std::vector<std::array<float, 3>> positions;
    std::array<int, 2> axes;
  } cases[] = {
      {"xz widest", {{0, 0, 0}, {10, 1, 5}}, {0, 2}},
      {"yz widest: y stays up", {{0, 0, 0}, {1, 10, 5}}, {2, 1}},
      {"xy widest", {{0, 0, 0}, {4, 3, 1}}, {0, 1}},
      {"a tie goes to the earlier axis", {{0, 0, 0}, {1, 1, 1}}, {0, 1}},
      {"an undrawable position spreads nothing", {{0, 0, 0}, {1, 0, 2}, {0, inf_f, 0}}, {0, 2}},
      {"nothing drawable", {{nan_f, 0, 0}}, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<zyk_test::export_record> particles;
    for (const auto& p : c.positions) {
      zyk_test::export_record r{};
      std::copy(p.begin(), p.end(), r.position);
      particles.push_back(r);
    }
    const fs::path file = zyk_test::write_export_file(dir / "axes.zyk", particles);
    const fs::path html = dir / "axes.html";
    const tool_result r = run_zykinfo(dir, {"--html", html.string(), file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const page p = read_page(html);
    EXPECT_EQ(p.meta["view_axes"], nlohmann::json(c.axes));
  }
}

// Positions the page cannot draw: those that are not finite, and finite float64 ones beyond
// float32's range (the type the page holds). The page counts the two apart, to say why.
TEST(ZykinfoHtml, CountsPositionsBeyondFloat32ApartFromTheNonFinite) {
  const fs::path dir = zyk_test::scratch_dir();
  const double inf = std::numeric_limits<double>::infinity();
  const double positions[][3] = {
      {0, 0, 0},   {1e300, 0, 0}, {0, -1e39, 0},  {0, 0, std::nan("")},
      {inf, 0, 0}, {2, 3, 4},     {0, 0, 3.4e38},  // within float32's range
  };
  double position[3];
  zyk_ofstream stream;
  stream.bind("Position", position, 3, data_types::float64);
  const fs::path file = dir / "wide.zyk";
  stream.open(file.string());
  for (const auto& p : positions) {
    std::copy(p, p + 3, position);
    stream.write_next_particle();
  }
  stream.close();
  const fs::path html = dir / "wide.html";
  const tool_result r = run_zykinfo(dir, {"--html", html.string(), file.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const page p = read_page(html);
  EXPECT_EQ(p.meta["count"], 7);
  EXPECT_EQ(p.meta["drawable"], 3);
  EXPECT_EQ(p.meta["beyond_float32"], 2);
}

TEST(ZykinfoHtml, SampleKeepsExactlyNPointsSpreadOverTheFile) {
  const fs::path dir = zyk_test::scratch_dir();
  const struct {
    std::uint64_t total;
    std::uint64_t max_points;
  } cases[] = {{10007, 1000}, {1000, 999}, {1000, 1}, {3001, 3}, {64, 64}, {5, 100}};
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.total) + "-" + std::to_string(c.max_points);
    SCOPED_TRACE(name);
    const fs::path file = write_numbered(dir / (name + ".zyk"), c.total);
    const fs::path html = dir / (name + ".html");
    const tool_result r = run_zykinfo(dir, {"--html", html.string(), "--max-points",
                                            std::to_string(c.max_points), file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const page p = read_page(html);
    const std::uint64_t n = std::min(c.total, c.max_points);
    EXPECT_EQ(p.meta["count"], c.total);
    EXPECT_EQ(p.meta["points"], n);
    ASSERT_EQ(p.data.size(), (6 * n + 3) / 4 * 4);  // positions, padded to a multiple of 4
    EXPECT_EQ(p.meta["color"], false);
    EXPECT_TRUE(p.frame(0)["color"].is_null());

    // In file order, evenly spaced (gaps of total / n rounded down or up), from one end of
    // the file to the other.
    const std::uint64_t short_gap = c.total / n;
    const std::uint64_t long_gap = (c.total + n - 1) / n;
    std::vector<std::uint64_t> index;
    for (std::uint64_t i = 0; i < n; ++i) {
      index.push_back(static_cast<std::uint64_t>(std::lround(p.position(i, 0))));
      EXPECT_NEAR(p.position(i, 1), static_cast<double>(index.back() % 3), p.position_error(1));
    }
    for (std::size_t i = 1; i < index.size(); ++i) {
      const std::uint64_t gap = index[i] - index[i - 1];
      ASSERT_TRUE(index[i] > index[i - 1] && gap >= short_gap && gap <= long_gap)
          << "points " << i - 1 << " and " << i << ": records " << index[i - 1] << " and "
          << index[i];
    }
    EXPECT_LT(index.front(), long_gap);
    EXPECT_GE(index.back() + long_gap, c.total);
  }
}

// A page whose data is over 1 MiB: zykinfo deflates it in pieces side by side, which must
// make one zlib stream (read_page inflates it and checks its Adler-32) holding every record.
TEST(ZykinfoHtml, DataOfManyPiecesIsOneStream) {
  const fs::path dir = zyk_test::scratch_dir();
  const std::uint64_t n = 300000;  // 1.8 MB of position codes
  const fs::path file = write_numbered(dir / "many.zyk", n);
  const fs::path html = dir / "many.html";
  const tool_result r = run_zykinfo(dir, {"--html", html.string(), file.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const page p = read_page(html);
  ASSERT_EQ(p.data.size(), 6 * n);
  int wrong = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    const bool right =
        std::abs(p.position(i, 0) - static_cast<double>(i)) <= p.position_error(0) &&
        std::abs(p.position(i, 1) - static_cast<double>(i % 3)) <= p.position_error(1);
    if (!right && ++wrong <= 3) ADD_FAILURE() << "point " << i << ": " << p.position(i, 0);
  }
  EXPECT_EQ(wrong, 0);
}

// One file's records are coded in pieces of 32,768 side by side, each piece starting its own
// even sample where one sample over the whole file stands: the page must hold the points a
// single sample in file order takes, each at its place in every part. Undrawable records are
// spread over the pieces, and one whole piece has none drawable.
TEST(ZykinfoHtml, PiecesTakeWhatOneSampleOverTheFileTakes) {
  const fs::path dir = zyk_test::scratch_dir();
  const std::uint64_t total = 100000;  // four pieces, the last short
  const auto drawable = [](std::uint64_t i) { return i % 1000 != 7 && (i < 40000 || i >= 70000); };
  const fs::path file = dir / "pieces.zyk";
  {
    float position[3] = {0, 0, 0};
    double density = 0;
    zyk_ofstream stream;
    stream.bind("Position", position, 3, data_types::float32);
    stream.bind("Density", &density, 1, data_types::float64);
    stream.open(file.string());
    for (std::uint64_t i = 0; i < total; ++i) {
      // The record's index to the code: thousands along x, the rest along y.
      position[0] = drawable(i) ? static_cast<float>(i / 1000) : nan_f;
      position[1] = static_cast<float>(i % 1000);
      density = static_cast<double>(total - i);
      stream.write_next_particle();
    }
    stream.close();
  }
  std::vector<std::uint64_t> drawn;
  for (std::uint64_t i = 0; i < total; ++i) {
    if (drawable(i)) drawn.push_back(i);
  }
  for (const std::uint64_t max_points :
       {std::uint64_t{100000}, std::uint64_t{9999}, std::uint64_t{1}}) {
    SCOPED_TRACE(max_points);
    const fs::path html = dir / ("pieces-" + std::to_string(max_points) + ".html");
    const tool_result r = run_zykinfo(
        dir, {"--html", html.string(), "--max-points", std::to_string(max_points), file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const page p = read_page(html);
    std::vector<std::uint64_t> expected;
    zykinfo::even_sample sample(drawn.size(), max_points);
    for (const std::uint64_t i : drawn) {
      if (sample.take()) expected.push_back(i);
    }
    ASSERT_EQ(p.points(0), expected.size());
    int wrong = 0;
    for (std::uint64_t j = 0; j < expected.size(); ++j) {
      const std::uint64_t i = expected[j];
      const auto got = static_cast<std::uint64_t>(std::lround(p.position(j, 0)) * 1000 +
                                                  std::lround(p.position(j, 1)));
      const bool right = got == i && p.value_is(0, j, static_cast<double>(total - i));
      if (!right && ++wrong <= 3)
        ADD_FAILURE() << "point " << j << ": record " << got << ", not " << i;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ZykinfoHtml, UnclosedFileBeingWritten) {
  // A file whose writer has not closed it yet: count -1 and a body cut short mid-stream.
  const fs::path dir = zyk_test::scratch_dir();
  zyk_test::bytes bytes =
      zyk_test::read_file(zyk_test::write_export_file(dir / "known.zyk", known_particles()));
  zyk_test::put_le(bytes, 48, ~std::uint64_t{0}, 8);
  bytes.resize(288 + (bytes.size() - 288) / 2);
  const fs::path file = dir / "writing.zyk";
  zyk_test::write_file(file, bytes);
  const fs::path html = dir / "writing.html";

  tool_result r = run_zykinfo(dir, {"--html", html.string(), file.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykinfo: " + file.string() + ": file was not closed (particle count is -1)\n");
  EXPECT_FALSE(fs::exists(html));

  r = run_zykinfo(dir, {"--check", "--unclosed", file.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // "<file>: <N> particles recovered ..." or "<file>: ok (<N> particles, ...)"
  const std::size_t word = r.out.find(" particles");
  ASSERT_NE(word, std::string::npos) << r.out;
  const std::size_t digits = r.out.find_last_not_of("0123456789", word - 1) + 1;
  const int records = std::stoi(r.out.substr(digits, word - digits));
  r = run_zykinfo(dir, {"--html", html.string(), "--unclosed", file.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const page p = read_page(html);
  EXPECT_EQ(p.meta["count"].get<int>(), records);
  EXPECT_GT(p.meta["count"].get<int>(), 0);
}

TEST(ZykinfoHtml, NamesStayTextInThePage) {
  // A channel name that would end a script and is not UTF-8 (the format allows any bytes).
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path file = dir / "names.zyk";
  float position[3] = {1, 2, 3};
  float odd = 0.5f;
  zyk_ofstream stream;
  stream.bind("Position", position, 3, data_types::float32);
  stream.bind("</script><b>&\xff\"\\", &odd, 1, data_types::float32);
  stream.open(file.string());
  stream.write_next_particle();
  stream.close();

  const fs::path html = dir / "names.html";
  const tool_result r = run_zykinfo(dir, {"--html", html.string(), file.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const page p = read_page(html);  // the JSON parser refuses text that is not UTF-8
  EXPECT_EQ(p.meta["channels"][1]["name"], "</script><b>&\xef\xbf\xbd\"\\");
  EXPECT_EQ(p.meta["values"][0]["name"], "</script><b>&\xef\xbf\xbd\"\\");
  EXPECT_EQ(p.value_code(0, 0), 32767u);  // the middle of a range of one number
  EXPECT_EQ(p.value(0, 0), 0.5);
  // Every script the page opens is closed once: no name ends one early.
  std::size_t opened = 0, closed = 0;
  for (std::size_t at = 0; (at = p.text.find("<script", at)) != std::string::npos; ++at) ++opened;
  for (std::size_t at = 0; (at = p.text.find("</script>", at)) != std::string::npos; ++at) ++closed;
  EXPECT_EQ(opened, closed);
}

TEST(ZykinfoHtml, FailuresLeaveTheOldPage) {
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path known = zyk_test::write_export_file(dir / "known.zyk", known_particles());
  const fs::path flat = dir / "flat.zyk";
  zyk_test::write_file(flat,
                       zyk_test::build_file({{"Position", data_types::float32, 2, 0}}, 0, {}));
  zyk_test::bytes cut = zyk_test::read_file(known);
  cut.resize(cut.size() - 20);
  const fs::path truncated = dir / "truncated.zyk";
  zyk_test::write_file(truncated, cut);
  const fs::path page_path = dir / "out" / "page.html";
  fs::create_directories(page_path.parent_path());
  const zyk_test::bytes known_bytes = zyk_test::read_file(known);
  const zyk_test::bytes flat_bytes = zyk_test::read_file(flat);

  const struct {
    std::vector<std::string> args;
    std::string message;  // after "zykinfo: "; a prefix when it ends in '('
  } cases[] = {
      {{"--html", page_path.string(), flat.string()},
       flat.string() + ": no \"Position\" channel of arity 3 to draw"},
      {{"--html", page_path.string(), "--color-channels", "Velocity,Mass", known.string()},
       known.string() + ": there is no channel named \"Mass\" to colour by"},
      {{"--html", page_path.string(), truncated.string()}, truncated.string() + ": "},
      {{"--html", (dir / "missing.zyk").string(), (dir / "missing.zyk").string()},
       (dir / "missing.zyk").string() + ": cannot open for reading ("},
      {{"--html", known.string(), known.string()},
       known.string() + ": is the input file; the page would overwrite it"},
      // The output and the input swapped: a ZYK file, whatever its name, is not replaced.
      {{"--html", known.string(), flat.string()},
       known.string() + ": is a ZYK file; --html names the output, the file to read comes last"},
      {{"--html", flat.string(), known.string()},
       flat.string() + ": is a ZYK file; --html names the output, the file to read comes last"},
      {{"--html", (dir / "no-such-dir" / "p.html").string(), known.string()},
       (dir / "no-such-dir" / "p.html").string() + ": cannot create a file in its folder ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    zyk_test::write_file(page_path, zyk_test::bytes{'o', 'l', 'd'});
    const tool_result r = run_zykinfo(dir, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    if (c.message.back() == ' ' || c.message.back() == '(') {
      EXPECT_EQ(r.err.rfind("zykinfo: " + c.message, 0), 0u) << r.err;
    } else {
      EXPECT_EQ(r.err, "zykinfo: " + c.message + "\n");
    }
    EXPECT_EQ(zyk_test::read_text(page_path), "old");
    EXPECT_EQ(zyk_test::read_file(known), known_bytes);
    EXPECT_EQ(zyk_test::read_file(flat), flat_bytes);
    // Nothing left behind: no temporary file beside the page or the input.
    for (const fs::path& folder : {page_path.parent_path(), dir}) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
      }
    }
  }
  EXPECT_FALSE(fs::exists(dir / "missing.zyk"));
}

// -- sequences ---------------------------------------------------------------------------------

// Six frames, seq.0001.zyk to seq.0006.zyk: frame f holds the 500 particles of IDs 100 f to
// 100 f + 499 (so each lives up to five frames, and some are born and die in the run), at
// x = ID, y = frame; Density runs from f to f + 1 and Velocity is (f, 0, 0), so that each
// frame alone has another range.
constexpr int sequence_frames = 6;
constexpr int particles_per_frame = 500;

std::vector<zyk_test::export_record> sequence_frame(int f) {
  std::vector<zyk_test::export_record> particles;
  for (int i = 0; i < particles_per_frame; ++i) {
    zyk_test::export_record r{};
    r.id = static_cast<std::uint16_t>(100 * f + i);
    r.position[0] = r.id;
    r.position[1] = static_cast<float>(f);
    r.velocity[0] = static_cast<float>(f);
    r.color[0] = 0.5f;
    r.density = f + i / (particles_per_frame - 1.0);
    particles.push_back(r);
  }
  return particles;
}

fs::path write_sequence(const fs::path& dir) {
  for (int f = 1; f <= sequence_frames; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "seq.%04d.zyk", f);
    zyk_test::write_export_file(dir / name, sequence_frame(f));
  }
  return dir / "seq.####.zyk";
}

// The IDs of the particles the page holds in frame f (their x), in the page's order.
std::vector<int> ids_in_frame(const page& p, std::size_t f) {
  std::vector<int> ids;
  const std::uint64_t points = p.frame(f)["points"].get<std::uint64_t>();
  for (std::uint64_t i = 0; i < points; ++i) {
    ids.push_back(static_cast<int>(std::lround(p.position(i, 0, f))));
  }
  return ids;
}

TEST(ZykinfoHtmlSequence, EveryFrameWithItsOwnParticlesAndRangesOverAll) {
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path pattern = write_sequence(dir);
  const fs::path html = dir / "seq.html";
  const tool_result r =
      run_zykinfo(dir, {"--html", html.string(), "--fps", "30", pattern.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const page p = read_page(html);
  EXPECT_EQ(p.meta["file"], "seq.####.zyk");
  EXPECT_EQ(p.meta["sequence"], true);
  EXPECT_EQ(p.meta["fps"], 30);
  EXPECT_EQ(p.meta["sample"], "all");
  EXPECT_EQ(p.meta["count"], sequence_frames * particles_per_frame);
  EXPECT_EQ(p.meta["points"], sequence_frames * particles_per_frame);
  ASSERT_EQ(p.meta["frames"].size(), static_cast<std::size_t>(sequence_frames));
  for (int f = 1; f <= sequence_frames; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const nlohmann::json& frame = p.frame(f - 1);
    EXPECT_EQ(frame["frame"], f);
    EXPECT_EQ(frame["file"], "seq.000" + std::to_string(f) + ".zyk");
    EXPECT_EQ(frame["count"], particles_per_frame);
    EXPECT_EQ(frame["points"], particles_per_frame);
    EXPECT_FALSE(frame.contains("channels")) << "every frame has the first frame's table";
    const std::vector<zyk_test::export_record> expected = sequence_frame(f);
    for (int i = 0; i < particles_per_frame; i += 61) {
      EXPECT_NEAR(p.position(i, 0, f - 1), expected[i].position[0], p.position_error(0));
      EXPECT_NEAR(p.position(i, 1, f - 1), f, p.position_error(1));
      EXPECT_EQ(p.colour(i, 0, f - 1), 128u);
      EXPECT_TRUE(p.value_is(0, i, f, f - 1));  // |Velocity|
      EXPECT_TRUE(p.value_is(1, i, expected[i].density, f - 1)) << p.value(1, i, f - 1);
    }
  }
  // The ranges beside the colour map are those of all frames together, so that a colour
  // means the same value in every frame.
  EXPECT_EQ(p.meta["values"][0]["name"], "|Velocity|");
  EXPECT_EQ(p.meta["values"][0]["min"], 1.0);
  EXPECT_EQ(p.meta["values"][0]["max"], 6.0);
  EXPECT_EQ(p.meta["values"][1]["name"], "Density");
  EXPECT_EQ(p.meta["values"][1]["min"], 1.0);
  EXPECT_EQ(p.meta["values"][1]["max"], 7.0);
  EXPECT_EQ(p.meta["values"][2]["min"], 100.0);  // ID
  EXPECT_EQ(p.meta["values"][2]["max"], 100.0 * sequence_frames + particles_per_frame - 1);
  EXPECT_EQ(p.meta["bounds"]["min"], nlohmann::json::parse("[100, 1, 0]"));
  EXPECT_EQ(p.meta["bounds"]["max"], nlohmann::json::parse("[1099, 6, 0]"));

  // --frames limits the page to those frames, the ranges with it.
  ASSERT_EQ(
      run_zykinfo(dir, {"--html", html.string(), "--frames", "2:6:2", pattern.string()}).status, 0);
  const page limited = read_page(html);
  ASSERT_EQ(limited.meta["frames"].size(), 3u);
  EXPECT_EQ(limited.frame(0)["frame"], 2);
  EXPECT_EQ(limited.frame(2)["frame"], 6);
  EXPECT_EQ(limited.meta["fps"], 24);
  EXPECT_EQ(limited.meta["values"][0]["min"], 2.0);
}

// The sample of a sequence: chosen by ID, so that a particle in the page is in every frame
// it lives in; all frames together hold at most --max-points, and about that many.
TEST(ZykinfoHtmlSequence, SampleByIdUnderOneBudgetForThePage) {
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path pattern = write_sequence(dir);
  const int total = sequence_frames * particles_per_frame;
  const int longest_life = 5;  // frames a particle lives: the most one ID adds to the page
  for (const int max_points : {1, 100, 1000, 2999, 3000, 10000}) {
    SCOPED_TRACE("--max-points " + std::to_string(max_points));
    const fs::path html = dir / "seq.html";
    const tool_result r = run_zykinfo(dir, {"--html", html.string(), "--max-points",
                                            std::to_string(max_points), pattern.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const page p = read_page(html);
    const int points = p.meta["points"].get<int>();
    EXPECT_LE(points, max_points);
    EXPECT_GT(points, std::min(max_points, total) - longest_life);
    EXPECT_EQ(p.meta["sample"], max_points >= total ? "all" : "ID");

    std::set<int> sampled;
    int sum = 0;
    for (int f = 1; f <= sequence_frames; ++f) {
      const std::vector<int> ids = ids_in_frame(p, f - 1);
      sum += static_cast<int>(ids.size());
      EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << "in file order";
      sampled.insert(ids.begin(), ids.end());
    }
    EXPECT_EQ(sum, points);
    // Every sampled particle in every frame it lives in, and nothing else.
    for (int f = 1; f <= sequence_frames; ++f) {
      std::vector<int> expected;
      for (const int id : sampled) {
        if (id >= 100 * f && id < 100 * f + particles_per_frame) expected.push_back(id);
      }
      EXPECT_EQ(ids_in_frame(p, f - 1), expected) << "frame " << f;
    }
  }
}

// Three frames of four particles (x = 0 to 3, y = the frame) whose tables differ: frame 2
// lacks Density, frame 3 adds Temperature (1 to 4). Density runs 0 to 1 in frame 1 and 2 to 3
// in frame 3.
fs::path write_mixed_tables(const fs::path& dir) {
  for (int f = 1; f <= 3; ++f) {
    float position[3] = {0, static_cast<float>(f), 0};
    double density = 0;
    std::uint16_t id = 0;
    float temperature = 0;
    zyk_ofstream stream;
    stream.bind("Position", position, 3, data_types::float32);
    if (f != 2) stream.bind("Density", &density, 1, data_types::float64);
    stream.bind("ID", &id, 1, data_types::uint16);
    if (f == 3) stream.bind("Temperature", &temperature, 1, data_types::float32);
    stream.open((dir / ("mixed.000" + std::to_string(f) + ".zyk")).string());
    for (int i = 0; i < 4; ++i) {
      position[0] = static_cast<float>(i);
      density = (f == 3 ? 2 : 0) + i / 3.0;
      id = static_cast<std::uint16_t>(i);
      temperature = static_cast<float>(i + 1);
      stream.write_next_particle();
    }
    stream.close();
  }
  return dir / "mixed.####.zyk";
}

// Checks each value's numbers in frame f (0 based) of the page against `expected`: its
// numbers (within half a code's step), or null where the frame lacks it.
void expect_values_in_frame(const page& p, std::size_t f, const nlohmann::json& expected) {
  ASSERT_EQ(p.meta["values"].size(), expected.size());
  for (std::size_t v = 0; v < expected.size(); ++v) {
    SCOPED_TRACE("value " + std::to_string(v));
    ASSERT_EQ(p.frame(f)["values"][v].is_null(), expected[v].is_null());
    if (expected[v].is_null()) continue;
    ASSERT_EQ(p.points(f), expected[v].size());
    for (std::uint64_t i = 0; i < p.points(f); ++i) {
      EXPECT_TRUE(p.value_is(v, i, expected[v][i].get<double>(), f))
          << "point " << i << ": " << p.value(v, i, f) << " vs " << expected[v][i];
    }
  }
}

// A frame gives its table when it is not the first frame's; the values are chosen from every
// frame's channels, and a frame that lacks one has null for it and no bytes in the data.
TEST(ZykinfoHtmlSequence, FramesWithDifferentTables) {
  const fs::path dir = zyk_test::scratch_dir();
  const std::string pattern = write_mixed_tables(dir).string();
  const fs::path html = dir / "mixed.html";
  const auto thirds = [](double base) {
    return nlohmann::json::array({base, base + 1 / 3.0, base + 2 / 3.0, base + 1});
  };
  const nlohmann::json ids = nlohmann::json::array({0, 1, 2, 3});
  const nlohmann::json temperatures = nlohmann::json::array({1, 2, 3, 4});
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> names;
    std::vector<nlohmann::json> frames;  // the values of each frame
    std::uint64_t bytes;                 // positions 24 a frame, 8 a value a frame has
  } cases[] = {
      {{},
       {"Density", "ID", "Temperature"},
       {{thirds(0), ids, nullptr}, {nullptr, ids, nullptr}, {thirds(2), ids, temperatures}},
       3 * 24 + 6 * 8},
      {{"--color-channels", "Temperature,Density"},
       {"Temperature", "Density"},
       {{nullptr, thirds(0)}, {nullptr, nullptr}, {temperatures, thirds(2)}},
       3 * 24 + 3 * 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names.front());
    std::vector<std::string> args = {"--html", html.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(pattern);
    const tool_result r = run_zykinfo(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const page p = read_page(html);
    EXPECT_EQ(p.meta["bytes"], c.bytes);
    ASSERT_EQ(p.meta["values"].size(), c.names.size());
    for (std::size_t v = 0; v < c.names.size(); ++v) {
      EXPECT_EQ(p.meta["values"][v]["name"], c.names[v]);
    }
    for (std::size_t f = 0; f < 3; ++f) {
      SCOPED_TRACE("frame " + std::to_string(f + 1));
      expect_values_in_frame(p, f, c.frames[f]);
      EXPECT_NEAR(p.position(3, 1, f), f + 1.0, p.position_error(1));
    }
    // The first frame's table at the top; a frame with another one gives it.
    EXPECT_EQ(p.meta["channels"], nlohmann::json::parse(R"([
        {"name":"Position","type":"float32","arity":3},
        {"name":"Density","type":"float64","arity":1},
        {"name":"ID","type":"uint16","arity":1}])"));
    EXPECT_FALSE(p.frame(0).contains("channels"));
    EXPECT_EQ(p.frame(1)["channels"], nlohmann::json::parse(R"([
        {"name":"Position","type":"float32","arity":3},
        {"name":"ID","type":"uint16","arity":1}])"));
    EXPECT_EQ(p.frame(2)["channels"], nlohmann::json::parse(R"([
        {"name":"Position","type":"float32","arity":3},
        {"name":"Density","type":"float64","arity":1},
        {"name":"ID","type":"uint16","arity":1},
        {"name":"Temperature","type":"float32","arity":1}])"));
    // Ranges over the frames that have the value.
    const nlohmann::json& density = p.meta["values"][c.names.front() == "Density" ? 0 : 1];
    EXPECT_EQ(density["min"], 0.0);
    EXPECT_EQ(density["max"], 3.0);
  }

  // A channel in no frame is still an error, named as before.
  const tool_result r =
      run_zykinfo(dir, {"--html", html.string(), "--color-channels", "Nope", pattern});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykinfo: " + (dir / "mixed.0001.zyk").string() +
                       ": there is no channel named \"Nope\" to colour by\n");
}

TEST(ZykinfoHtmlSequence, WithoutIdChannelByIndexAndMissingFrames) {
  const fs::path dir = zyk_test::scratch_dir();
  float position[3] = {0, 0, 0};
  for (const int f : {1, 2, 4}) {
    zyk_ofstream stream;
    stream.bind("Position", position, 3, data_types::float32);
    stream.open((dir / ("plain." + std::to_string(f) + ".zyk")).string());
    for (int i = 0; i < 100; ++i) {
      position[0] = static_cast<float>(i);
      stream.write_next_particle();
    }
    stream.close();
  }
  const fs::path html = dir / "plain.html";
  const std::string pattern = (dir / "plain.#.zyk").string();
  tool_result r =
      run_zykinfo(dir, {"--html", html.string(), "--max-points", "60", "--frames", "1:2", pattern});
  ASSERT_EQ(r.status, 0) << r.err;
  const page p = read_page(html);
  EXPECT_EQ(p.meta["sample"], "index");
  EXPECT_EQ(ids_in_frame(p, 0), ids_in_frame(p, 1));  // the same records of each file
  EXPECT_LE(p.meta["points"].get<int>(), 60);

  // A gap in the frames is an error that names the missing frame; the page is not written.
  fs::remove(html);
  r = run_zykinfo(dir, {"--html", html.string(), pattern});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykinfo: " + (dir / "plain.3.zyk").string() + ": frame 3 of the sequence " +
                       pattern + " is missing\n");
  EXPECT_FALSE(fs::exists(html));
  r = run_zykinfo(dir, {"--html", html.string(), (dir / "none.####.zyk").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "zykinfo: " + (dir / "none.####.zyk").string() +
                ": no frame of this sequence exists (the name was taken as a frame pattern)\n");
  // An output that is one of the frames is refused.
  r = run_zykinfo(dir, {"--html", (dir / "plain.2.zyk").string(), pattern, "--frames", "1:2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykinfo: " + (dir / "plain.2.zyk").string() +
                       ": is the input file; the page would overwrite it\n");
}

// Each frame's block is deflated apart, in pieces of at most 1 MiB, and the pieces join into
// one stream: a frame of two pieces, empty frames between and at the end, a small frame.
TEST(ZykinfoHtmlSequence, FramesDeflatedApartAreOneStream) {
  const fs::path dir = zyk_test::scratch_dir();
  const std::uint64_t counts[] = {200000, 0, 3, 0};  // 1.2 MB of position codes in frame 1
  for (std::size_t f = 0; f < 4; ++f) {
    write_numbered(dir / ("num." + std::to_string(f + 1) + ".zyk"), counts[f]);
  }
  const fs::path html = dir / "num.html";
  const tool_result r = run_zykinfo(dir, {"--html", html.string(), (dir / "num.#.zyk").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const page p = read_page(html);
  for (std::size_t f = 0; f < 4; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f + 1));
    ASSERT_EQ(p.points(f), counts[f]);
    int wrong = 0;
    for (std::uint64_t i = 0; i < counts[f]; ++i) {
      const bool right =
          std::abs(p.position(i, 0, f) - static_cast<double>(i)) <= p.position_error(0) &&
          std::abs(p.position(i, 1, f) - static_cast<double>(i % 3)) <= p.position_error(1);
      if (!right && ++wrong <= 3) ADD_FAILURE() << "point " << i << ": " << p.position(i, 0, f);
    }
    EXPECT_EQ(wrong, 0);
  }
  // Six bytes a point, each frame's part padded to a multiple of 4.
  EXPECT_EQ(p.data.size(), 6 * 200000 + 20);
}

// Frames are read side by side, yet the error is the one that a read of the frames in order
// meets first: a frame that cannot be drawn or whose body is cut, whichever comes first.
TEST(ZykinfoHtmlSequence, TheFirstBadFrameInFrameOrderNamesTheError) {
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path pattern = write_sequence(dir);
  const auto frame_file = [&](int f) { return dir / ("seq.000" + std::to_string(f) + ".zyk"); };
  const zyk_test::bytes flat =
      zyk_test::build_file({{"Position", data_types::float32, 2, 0}}, 0, {});
  const std::string no_position = ": no \"Position\" channel of arity 3 to draw";
  const struct {
    int flat_frame;  // 0: none
    int cut_frame;
    std::string message;  // after "zykinfo: "; a prefix when it ends in ' '
  } cases[] = {
      {5, 0, frame_file(5).string() + no_position},
      {5, 3, frame_file(3).string() + ": "},
      {2, 4, frame_file(2).string() + no_position},
      {0, 6, frame_file(6).string() + ": "},
  };
  const fs::path html = dir / "seq.html";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    write_sequence(dir);
    if (c.flat_frame != 0) zyk_test::write_file(frame_file(c.flat_frame), flat);
    if (c.cut_frame != 0) {
      zyk_test::bytes cut = zyk_test::read_file(frame_file(c.cut_frame));
      cut.resize(cut.size() - 20);
      zyk_test::write_file(frame_file(c.cut_frame), cut);
    }
    zyk_test::write_file(html, zyk_test::bytes{'o', 'l', 'd'});
    const tool_result r = run_zykinfo(dir, {"--html", html.string(), pattern.string()});
    EXPECT_EQ(r.status, 1);
    if (c.message.back() == ' ') {
      EXPECT_EQ(r.err.rfind("zykinfo: " + c.message, 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    } else {
      EXPECT_EQ(r.err, "zykinfo: " + c.message + "\n");
    }
    EXPECT_EQ(zyk_test::read_text(html), "old");
  }
}

}  // namespace
