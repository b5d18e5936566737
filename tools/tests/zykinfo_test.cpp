// Runs the built zykinfo on small files and compares what it prints with what they hold.
#include <zykio/zyk_ofstream.hpp>

#include <gtest/gtest.h>

#ifndef ZYKINFO_HAS_PREVIEW
#error "ZYKINFO_HAS_PREVIEW must be 0 or 1, as for zykinfo"
#endif
#if ZYKINFO_HAS_PREVIEW
#include <png.h>
#endif
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <zyk_export_record.hpp>
#include <zyk_file_support.hpp>
#include <zyk_read_test_support.hpp>

namespace fs = std::filesystem;
using namespace zykio;

namespace {

struct result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string read_text(const fs::path& path) {
  const zyk_test::bytes data = zyk_test::read_file(path);
  return std::string(data.begin(), data.end());
}

#if defined(_WIN32)
/// One argument quoted for the C runtime's command-line parser.
std::string quoted(const std::string& arg) {
  std::string q = "\"";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    q.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    q += c;
  }
  q.append(2 * backslashes, '\\');
  return q + "\"";
}

/// Runs zykinfo with `args`, its output into the files out and err; its exit status, or -1.
int run_with_output(const std::vector<std::string>& args, const fs::path& out,
                    const fs::path& err) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  auto create = [&inherited](const fs::path& path) {
    return CreateFileA(path.string().c_str(), GENERIC_WRITE, 0, &inherited, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE out_file = create(out);
  HANDLE err_file = create(err);
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out_file;
  startup.hStdError = err_file;
  std::string line = quoted(ZYKINFO_PATH);
  for (const std::string& arg : args) line += " " + quoted(arg);
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(out_file);
  CloseHandle(err_file);
  if (!started) return -1;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  const bool known = GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return known ? static_cast<int>(status) : -1;
}
#else
/// Runs zykinfo with `args` (each quoted), its output into the files out and err; its exit
/// status, or -1.
int run_with_output(const std::vector<std::string>& args, const fs::path& out,
                    const fs::path& err) {
  std::string command = std::string("'") + ZYKINFO_PATH + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " >'" + out.string() + "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}
#endif

// Runs zykinfo with `args`, its output kept in the test's scratch folder.
result run_zykinfo(const fs::path& dir, const std::vector<std::string>& args) {
  const fs::path out = dir / "stdout.txt";
  const fs::path err = dir / "stderr.txt";
  result r;
  r.status = run_with_output(args, out, err);
  r.out = read_text(out);
  r.err = read_text(err);
  return r;
}

// The export's five channels, three particles with values chosen so that the statistics come
// out round: NaN, an infinity (70000 overflows float16) and both ends of uint16 included.
const zyk_test::export_record known_particles[] = {
    {{0, 0, 0}, {1, 0, 0}, {0.5f, 1, -2}, 1, 0},
    {{1.5f, -2, 0.5f}, {0, 1, 0}, {0.1f, 0, 0}, 0.25, 65535},
    {{-4.5f, 8, 2.5f}, {0.5f, 0.5f, 2}, {70000, 0, 0}, std::numeric_limits<double>::quiet_NaN(), 7},
};

fs::path write_known_file(const fs::path& dir) {
  const fs::path path = dir / "known.zyk";
  zyk_test::export_record p;
  zyk_ofstream stream;
  p.bind_to(stream);
  stream.open(path.string());
  for (const zyk_test::export_record& known : known_particles) {
    p = known;
    stream.write_next_particle();
  }
  stream.close();
  return path;
}

TEST(Zykinfo, HeaderShowsTheTableWithoutInflatingTheBody) {
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path path = write_known_file(dir);
  const std::uintmax_t size = fs::file_size(path);
  const std::uintmax_t body = size - 288;
  char ratio[32];
  std::snprintf(ratio, sizeof ratio, "%.2f", 102.0 / body);

  const std::string expected =
      path.string() + "\n" + "  file size    " + std::to_string(size) + " bytes\n" +
      "  version      1\n"
      "  particles    3\n"
      "  record size  34 bytes\n"
      "  body         " +
      std::to_string(body) + " bytes at offset 288, 102 bytes inflated (ratio " + ratio + ")\n" +
      "  channels     5\n"
      "    name      type     arity  offset\n"
      "    Position  float32  3      0\n"
      "    Color     float16  3      12\n"
      "    Velocity  float16  3      18\n"
      "    Density   float64  1      24\n"
      "    ID        uint16   1      32\n";
  result r = run_zykinfo(dir, {path.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");

  // A body that fails its checksum does not disturb the header; --check finds it.
  zyk_test::bytes file = zyk_test::read_file(path);
  file.back() ^= 1;
  const fs::path bad = dir / "bad.zyk";
  zyk_test::write_file(bad, file);
  r = run_zykinfo(dir, {bad.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("  particles    3\n"), std::string::npos);
  r = run_zykinfo(dir, {"--check", bad.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "zykinfo: " + bad.string() + ": corrupt compressed body: incorrect data check\n");
}

TEST(Zykinfo, StatsPerComponent) {
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path path = write_known_file(dir);
  const result r = run_zykinfo(dir, {"--stats", path.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, path.string() + ": 3 particles\n" +
                       "  component   min              max    mean                 nan  inf\n"
                       "  Position.x  -4.5             1.5    -1                   0    0\n"
                       "  Position.y  -2               8      2                    0    0\n"
                       "  Position.z  0                2.5    1                    0    0\n"
                       "  Color.x     0                1      0.5                  0    0\n"
                       "  Color.y     0                1      0.5                  0    0\n"
                       "  Color.z     0                2      0.6666666666666666   0    0\n"
                       "  Velocity.x  0.0999755859375  0.5    0.29998779296875     0    1\n"
                       "  Velocity.y  0                1      0.3333333333333333   0    0\n"
                       "  Velocity.z  -2               0      -0.6666666666666666  0    0\n"
                       "  Density     0.25             1      0.625                1    0\n"
                       "  ID          0                65535  21847.333333333332   0    0\n");
}

TEST(Zykinfo, DumpPrintsEveryValueExactly) {
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path path = write_known_file(dir);
  const std::string header =
      "Position.x,Position.y,Position.z,Color.x,Color.y,Color.z,"
      "Velocity.x,Velocity.y,Velocity.z,Density,ID\n";
  const std::string rows[] = {
      "0,0,0,1,0,0,0.5,1,-2,1,0\n",
      "1.5,-2,0.5,0,1,0,0.099975586,0,0,0.25,65535\n",
      "-4.5,8,2.5,0.5,0.5,2,inf,0,0,nan,7\n",
  };
  result r = run_zykinfo(dir, {"--dump", path.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, header + rows[0] + rows[1] + rows[2]);
  r = run_zykinfo(dir, {"--dump", "--head", "1", path.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, header + rows[0]);
}

TEST(Zykinfo, DumpNamesComponentsByArity) {
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path path = dir / "arities.zyk";
  zyk_test::bytes raw = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xFF, 0x01, 0x02};
  zyk_test::write_file(path, zyk_test::build_file({{"a", data_types::uint8, 2, 0},
                                                   {"b", data_types::uint8, 4, 2},
                                                   {"c", data_types::int8, 5, 6},
                                                   {"d", data_types::uint8, 1, 11}},
                                                  1, raw));
  const result r = run_zykinfo(dir, {"--dump", path.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "a.x,a.y,b.x,b.y,b.z,b.w,c.0,c.1,c.2,c.3,c.4,d\n"
            "16,32,48,64,80,96,112,-128,-112,-1,1,2\n");
}

TEST(Zykinfo, CheckSaysOkOrGivesTheReadersMessage) {
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path good = write_known_file(dir);
  zyk_test::bytes file = zyk_test::read_file(good);
  file.push_back(0);
  const fs::path bad = dir / "trailing.zyk";
  zyk_test::write_file(bad, file);

  result r = run_zykinfo(dir, {"--check", good.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, good.string() + ": ok (3 particles)\n");

  r = run_zykinfo(dir, {"--check", bad.string(), good.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, good.string() + ": ok (3 particles)\n");
  EXPECT_EQ(r.err, "zykinfo: " + bad.string() + ": data after the end of the compressed body\n");

  const fs::path missing = dir / "missing.zyk";
  r = run_zykinfo(dir, {missing.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykinfo: " + missing.string() +
                       ": cannot open for reading (No such file or directory)\n");
}

TEST(Zykinfo, UnclosedFilesAreReadWithTheOption) {
  const fs::path dir = zyk_test::scratch_dir();
  zyk_test::bytes file = zyk_test::read_file(write_known_file(dir));
  zyk_test::put_le(file, 48, ~std::uint64_t{0}, 8);
  const fs::path path = dir / "unclosed.zyk";
  zyk_test::write_file(path, file);

  result r = run_zykinfo(dir, {path.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykinfo: " + path.string() + ": file was not closed (particle count is -1)\n");
  r = run_zykinfo(dir, {"--unclosed", path.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("  particles    unknown (file was not closed)\n"), std::string::npos);
  r = run_zykinfo(dir, {"--check", "--unclosed", path.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, path.string() + ": ok (3 particles)\n");
}

TEST(Zykinfo, BadUsageExitsWithTwo) {
  const fs::path dir = zyk_test::scratch_dir();
  struct usage_case {
    std::vector<std::string> args;
    const char* first_line;
  };
  std::vector<usage_case> cases = {
      {{}, "zykinfo: no file given"},
      {{"--frobnicate", "a.zyk"}, "zykinfo: unknown option --frobnicate"},
      {{"--stats", "--check", "a.zyk"}, "zykinfo: --check cannot be combined with another mode"},
      {{"--head", "3", "a.zyk"}, "zykinfo: --head goes with --dump"},
      {{"--dump", "--head", "x", "a.zyk"}, "zykinfo: --head needs a whole number, not \"x\""},
      {{"--dump", "a.zyk", "b.zyk"}, "zykinfo: --dump reads one file"},
      {{"--size", "64", "a.zyk"}, "zykinfo: --size goes with --preview"},
  };
  const std::vector<usage_case> preview_cases = {
      {{"--preview"}, "zykinfo: --preview needs a value"},
      {{"--preview", "p.png", "--size", "0", "a.zyk"}, "zykinfo: --size must be from 1 to 4096"},
  };
  const usage_case no_preview = {{"--preview", "p.png", "a.zyk"},
                                 "zykinfo: --preview is not in this build (it needs libpng)"};
  if (ZYKINFO_HAS_PREVIEW) {
    cases.insert(cases.end(), preview_cases.begin(), preview_cases.end());
  } else {
    cases.push_back(no_preview);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_line);
    const result r = run_zykinfo(dir, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line);
    EXPECT_NE(r.err.find("\nusage: zykinfo"), std::string::npos);
  }
  const result help = run_zykinfo(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: zykinfo", 0), 0u);
}

// -- preview ----------------------------------------------------------------------------------
#if ZYKINFO_HAS_PREVIEW

struct picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<unsigned char> rgb;

  const unsigned char* at(std::uint32_t x, std::uint32_t y) const {
    return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  }
  std::string colour(std::uint32_t x, std::uint32_t y) const {
    const unsigned char* p = at(x, y);
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
  }
  int lit_pixels() const {
    int lit = 0;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
      if (rgb[i] != 16 || rgb[i + 1] != 16 || rgb[i + 2] != 24) ++lit;
    }
    return lit;
  }
};

// Decodes a PNG with libpng; an empty picture when it is no PNG.
picture read_png(const fs::path& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  picture p;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  image.format = PNG_FORMAT_RGB;
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  p.width = image.width;
  p.height = image.height;
  return p;
}

// Particles with a float32 Position and, when colours are given, a float16 Color.
fs::path write_particles(const fs::path& path, const std::vector<std::vector<float>>& positions,
                         const std::vector<std::vector<float>>& colours) {
  float position[3];
  float colour[3];
  zyk_ofstream stream;
  stream.bind("Position", position, 3, data_types::float32);
  if (!colours.empty()) stream.bind("Color", colour, 3, data_types::float16);
  stream.open(path.string());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    std::copy(positions[i].begin(), positions[i].end(), position);
    if (!colours.empty()) std::copy(colours[i].begin(), colours[i].end(), colour);
    stream.write_next_particle();
  }
  stream.close();
  return path;
}

TEST(ZykinfoPreview, DrawsEachParticleInItsColour) {
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path path =
      write_particles(dir / "square.zyk", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}},
                      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0.5f, -1}});
  const fs::path png = dir / "square.png";
  const result r = run_zykinfo(dir, {"--preview", png.string(), "--size", "64", path.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const picture p = read_png(png);
  ASSERT_EQ(p.width, 64u);
  ASSERT_EQ(p.height, 64u);
  // 64 pixels: a margin of 4, so the corners of the square land on 4 and 59; y goes up.
  EXPECT_EQ(p.colour(4, 59), "255,0,0");
  EXPECT_EQ(p.colour(59, 59), "0,255,0");
  EXPECT_EQ(p.colour(4, 4), "0,0,255");
  EXPECT_EQ(p.colour(59, 4), "255,128,0");  // clamped to 0..1
  EXPECT_EQ(p.colour(32, 32), "16,16,24");
  EXPECT_EQ(p.lit_pixels(), 4);
}

TEST(ZykinfoPreview, UsesTheTwoWidestAxes) {
  const fs::path dir = zyk_test::scratch_dir();
  const struct {
    const char* what;
    std::vector<std::vector<float>> positions;
    std::uint32_t x0, y0, x1, y1;  // where the two particles land
  } cases[] = {
      // x and z spread widest: x to the right, z up; z's smaller extent is centred.
      {"xz", {{0, 0, 0}, {10, 1, 5}}, 4, 45, 59, 18},
      // y and z: y stays upwards, z runs to the right.
      {"yz", {{0, 0, 0}, {1, 10, 5}}, 18, 59, 45, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = write_particles(dir / (std::string(c.what) + ".zyk"), c.positions, {});
    const fs::path png = dir / (std::string(c.what) + ".png");
    const result r = run_zykinfo(dir, {"--preview", png.string(), "--size", "64", path.string()});
    EXPECT_EQ(r.status, 0);
    const picture p = read_png(png);
    ASSERT_EQ(p.width, 64u);
    EXPECT_EQ(p.colour(c.x0, c.y0), "255,255,255");  // no Color channel: white
    EXPECT_EQ(p.colour(c.x1, c.y1), "255,255,255");
    EXPECT_EQ(p.lit_pixels(), 2);
  }
}

TEST(ZykinfoPreview, SizeAndFailures) {
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path known = write_known_file(dir);
  const fs::path png = dir / "known.png";
  result r = run_zykinfo(dir, {"--preview", png.string(), "--size", "300", known.string()});
  EXPECT_EQ(r.status, 0);
  const picture p = read_png(png);
  EXPECT_EQ(p.width, 300u);
  EXPECT_EQ(p.height, 300u);
  EXPECT_EQ(p.lit_pixels(), 3 * 1 * 1);  // dots of 300 / 256 = 1 pixel

  r = run_zykinfo(dir, {"--preview", png.string(), known.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_png(png).width, 512u);
  EXPECT_EQ(read_png(png).lit_pixels(), 3 * 2 * 2);  // 512 / 256 = 2 pixels a side

  const fs::path flat = dir / "flat.zyk";
  zyk_test::write_file(flat,
                       zyk_test::build_file({{"Position", data_types::float32, 2, 0}}, 0, {}));
  r = run_zykinfo(dir, {"--preview", png.string(), flat.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykinfo: " + flat.string() + ": no \"Position\" channel of arity 3 to draw\n");

  const fs::path nowhere = dir / "no-such-dir" / "p.png";
  r = run_zykinfo(dir, {"--preview", nowhere.string(), known.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("zykinfo: " + nowhere.string() + ": cannot write the PNG file (", 0), 0u);
}
#endif

}  // namespace
