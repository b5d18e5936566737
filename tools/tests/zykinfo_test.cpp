// Runs the built zykinfo on small files and compares what it prints with what they hold.
#include <zykio/zyk_ofstream.hpp>

#include <gtest/gtest.h>
#include <zlib.h>

#if !defined(ZYKINFO_HAS_PREVIEW)
#error "ZYKINFO_HAS_PREVIEW must be 0 or 1, as for zykinfo"
#endif
#if ZYKINFO_HAS_PREVIEW
#include <png.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "colour_cases.hpp"
#include "zykio/tests/zyk_export_record.hpp"
#include "zykio/tests/zyk_file_support.hpp"
#include "zykio/tests/zyk_read_test_support.hpp"

#include "zykinfo_run.hpp"

namespace fs = std::filesystem;
using namespace zykio;

namespace {

using result = zyk_test::tool_result;
using zyk_test::read_text;
using zyk_test::run_zykinfo;

// The blank-separated words of a line.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> found;
  for (std::string word; in >> word;) found.push_back(word);
  return found;
}

// The export's five channels, three particles with values chosen so that the statistics come
// out round: NaN, an infinity (70000 overflows float16) and both ends of uint16 included.
const std::vector<zyk_test::export_record> known_particles = {
    {{0, 0, 0}, {1, 0, 0}, {0.5f, 1, -2}, 1, 0},
    {{1.5f, -2, 0.5f}, {0, 1, 0}, {0.1f, 0, 0}, 0.25, 65535},
    {{-4.5f, 8, 2.5f}, {0.5f, 0.5f, 2}, {70000, 0, 0}, std::numeric_limits<double>::quiet_NaN(), 7},
};

fs::path write_known_file(const fs::path& dir) {
  return zyk_test::write_export_file(dir / "known.zyk", known_particles);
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
      "  channels     5\n" + zyk_test::export_table;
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
  // Min and max as --dump prints them, the mean in the channel's precision.
  EXPECT_EQ(r.out, path.string() + ": 3 particles\n" +
                       "  component   min          max    mean                nan  inf\n"
                       "  Position.x  -4.5         1.5    -1                  0    0\n"
                       "  Position.y  -2           8      2                   0    0\n"
                       "  Position.z  0            2.5    1                   0    0\n"
                       "  Color.x     0            1      0.5                 0    0\n"
                       "  Color.y     0            1      0.5                 0    0\n"
                       "  Color.z     0            2      0.6666667           0    0\n"
                       "  Velocity.x  0.099975586  0.5    0.2999878           0    1\n"
                       "  Velocity.y  0            1      0.33333334          0    0\n"
                       "  Velocity.z  -2           0      -0.6666667          0    0\n"
                       "  Density     0.25         1      0.625               1    0\n"
                       "  ID          0            65535  21847.333333333332  0    0\n");
}

// One channel of two elements per case, as little-endian bytes, and the row --stats prints.
TEST(Zykinfo, StatsStayExactAtTheEndsOfEachType) {
  const fs::path dir = zyk_test::scratch_dir();
  auto le = [](std::uint64_t value, int width) {
    zyk_test::bytes b;
    zyk_test::append_le(b, value, width);
    return b;
  };
  auto f64 = [&](double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return le(bits, 8);
  };
  auto f32 = [&](float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return le(bits, 4);
  };
  auto join = [](zyk_test::bytes a, const zyk_test::bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const struct {
    const char* what;
    data_types::enum_t type;
    zyk_test::bytes records;  // two records
    const char* row;          // min, max, mean
  } cases[] = {
      // The largest doubles: their sum overflows a double, their mean does not.
      {"large doubles", data_types::float64, join(f64(1.7e308), f64(1.5e308)),
       "1.5e+308 1.7e+308 1.6e+308"},
      {"float32", data_types::float32, join(f32(0.1f), f32(0.2f)), "0.1 0.2 0.15"},
      {"float32 at its largest", data_types::float32, join(f32(3.4e38f), f32(3.4e38f)),
       "3.4e+38 3.4e+38 3.4e+38"},
      // 64-bit integers beyond 2^53 keep their last digits.
      {"int64", data_types::int64, join(le(0x7FFFFFFFFFFFFFFF, 8), le(0x8000000000000000, 8)),
       "-9223372036854775808 9223372036854775807 -0.5"},
      {"uint64", data_types::uint64, join(le(~std::uint64_t{0}, 8), le(~std::uint64_t{0} - 1, 8)),
       "18446744073709551614 18446744073709551615 18446744073709551616"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir / "values.zyk";
    zyk_test::write_file(path, zyk_test::build_file({{"v", c.type, 1, 0}}, 2, c.records));
    const result r = run_zykinfo(dir, {"--stats", path.string()});
    EXPECT_EQ(r.status, 0);
    const std::string last_line = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
    EXPECT_EQ(words(last_line), words(std::string("v ") + c.row + " 0 0"));
  }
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
  for (const char* head : {"--head", "--head=1"}) {
    std::vector<std::string> args = {"--dump", head, path.string()};
    if (std::string(head) == "--head") args.insert(args.begin() + 2, "1");
    r = run_zykinfo(dir, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, header + rows[0]);
  }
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

  // A name holding quotes and a space reaches zykinfo as it is (Windows allows no '"').
#if defined(_WIN32)
  const fs::path odd = dir / "it's a copy.zyk";
#else
  const fs::path odd = dir / "it's a \"copy\".zyk";
#endif
  fs::copy_file(good, odd);
  r = run_zykinfo(dir, {"--check", odd.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, odd.string() + ": ok (3 particles)\n");

  const fs::path missing = dir / "missing.zyk";
  r = run_zykinfo(dir, {missing.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykinfo: " + missing.string() +
                       ": cannot open for reading (No such file or directory)\n");
}

// The header and table of a file whose writer never finished it (count -1), and a body that
// stops after a flush of `raw`, with no end of stream: what such a writer leaves behind.
zyk_test::bytes unfinished_file(const std::vector<zyk_test::entry>& entries,
                                const zyk_test::bytes& raw) {
  zyk_test::bytes file = zyk_test::build_file(entries, -1, {});
  file.resize(68 + 44 * entries.size());
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, Z_DEFAULT_COMPRESSION), Z_OK);
  zyk_test::bytes body(deflateBound(&z, static_cast<uLong>(raw.size())) + 64);
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = body.data();
  z.avail_out = static_cast<uInt>(body.size());
  EXPECT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);
  body.resize(z.total_out);
  deflateEnd(&z);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

TEST(Zykinfo, UnclosedFilesShowTheirHeaderAndAreReadWithTheOption) {
  const fs::path dir = zyk_test::scratch_dir();
  // The stream of a closed file, ended, under a count of -1.
  zyk_test::bytes file = zyk_test::read_file(write_known_file(dir));
  zyk_test::put_le(file, 48, ~std::uint64_t{0}, 8);
  const fs::path whole = dir / "unclosed.zyk";
  zyk_test::write_file(whole, file);
  // A stream cut off after three and a half records.
  const fs::path cut = dir / "cut.zyk";
  zyk_test::write_file(cut, unfinished_file({{"v", data_types::uint8, 4, 0}},
                                            {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));

  for (const fs::path& path : {whole, cut}) {
    SCOPED_TRACE(path.filename());
    result r = run_zykinfo(dir, {path.string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(path.string() + "\n", 0), 0u);
    EXPECT_NE(r.out.find("\n  particles    unknown (file was not closed; --unclosed reads its "
                         "records)\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("\n    name "), std::string::npos);  // and the channel table
    r = run_zykinfo(dir, {"--unclosed", path.string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\n  particles    unknown (file was not closed)\n"), std::string::npos);

    r = run_zykinfo(dir, {"--check", path.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "zykinfo: " + path.string() + ": file was not closed (particle count is -1)\n");
  }

  result r = run_zykinfo(dir, {"--check", "--unclosed", whole.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, whole.string() + ": ok (3 particles, file was not closed)\n");
  r = run_zykinfo(dir, {"--check", "--unclosed", cut.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, cut.string() +
                       ": 3 particles recovered from an unterminated stream (file was not "
                       "closed)\n");
  r = run_zykinfo(dir, {"--dump", "--unclosed", cut.string()});
  EXPECT_EQ(r.out, "v.x,v.y,v.z,v.w\n1,2,3,4\n5,6,7,8\n9,10,11,12\n");
}

TEST(Zykinfo, BadUsageIsOneLineAndAPointerToHelp) {
  const fs::path dir = zyk_test::scratch_dir();
  struct usage_case {
    std::vector<std::string> args;
    const char* message;
  };
  std::vector<usage_case> cases = {
      {{}, "no file given"},
      {{"--frobnicate", "a.zyk"}, "unknown option --frobnicate"},
      {{"--frobnicate=1", "a.zyk"}, "unknown option --frobnicate"},
      {{"--bad\nname\x1B[2J", "a.zyk"}, "unknown option --bad\\nname\\x1B[2J"},
      {{"--stats", "--check", "a.zyk"}, "--check cannot be combined with another mode"},
      {{"--stats=yes", "a.zyk"}, "--stats takes no value"},
      {{"--head", "3", "a.zyk"}, "--head goes with --dump"},
      {{"--dump", "--head", "x", "a.zyk"}, "--head needs a whole number, not \"x\""},
      {{"--dump", "--head=", "a.zyk"}, "--head needs a whole number, not \"\""},
      {{"--dump", "a.zyk", "b.zyk"}, "--dump reads one file"},
      {{"--size", "64", "a.zyk"}, "--size goes with --preview"},
      {{"--max-points", "5", "a.zyk"}, "--max-points goes with --html"},
      {{"--color-channels", "ID", "a.zyk"}, "--color-channels goes with --html"},
      {{"--fps", "30", "a.zyk"}, "--fps goes with --html"},
      {{"--html"}, "--html needs a value"},
      {{"--html", "p.html", "a.zyk", "b.zyk"}, "--html reads one file"},
      {{"--html=p.html", "--max-points", "0", "a.zyk"}, "--max-points must be from 1 to 10000000"},
      {{"--html=p.html", "--fps", "0", "a.####.zyk"}, "--fps must be from 1 to 1000"},
      {{"--html=p.html", "--fps=1001", "a.####.zyk"}, "--fps must be from 1 to 1000"},
      {{"--html=p.html", "--frames", "1:2", "a.zyk"},
       "--frames goes with a sequence (a FILE with a run of # or %04d)"},
  };
  const std::vector<usage_case> preview_cases = {
      {{"--preview"}, "--preview needs a value"},
      {{"--preview", "p.png", "--size", "0", "a.zyk"}, "--size must be from 1 to 4096"},
      {{"--preview", "p.png", "a.####.zyk"}, "--preview reads one file (one frame of a sequence)"},
      {{"--preview=p.png", "--size=4097", "a.zyk"}, "--size must be from 1 to 4096"},
  };
  const usage_case no_preview = {{"--preview", "p.png", "a.zyk"},
                                 "--preview is not in this build (it needs libpng)"};
  if (ZYKINFO_HAS_PREVIEW) {
    cases.insert(cases.end(), preview_cases.begin(), preview_cases.end());
  } else {
    cases.push_back(no_preview);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const result r = run_zykinfo(dir, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("zykinfo: ") + c.message + "\nTry 'zykinfo --help'.\n");
  }
}

TEST(Zykinfo, HelpAndVersionGoToStandardOutputOrFail) {
  const fs::path dir = zyk_test::scratch_dir();
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const result help = run_zykinfo(dir, {option, "--no-such-option"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(
        help.out.rfind("usage: zykinfo [--jobs N] [--frames A:B[:STEP]] [--unclosed] FILE...\n", 0),
        0u);
    EXPECT_EQ(help.err, "");
  }
  const result version = run_zykinfo(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("zykinfo (ZYKExporter) ", 0), 0u);
  EXPECT_EQ(version.out.find('\n'), version.out.size() - 1);
  EXPECT_EQ(version.err, "");

#if !defined(_WIN32)
  // Output that cannot be written is a failure, however short.
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    zyk_test::tool_run_options full;
    full.output_file = "/dev/full";
    const result r = run_zykinfo(dir, {option}, full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zykinfo: cannot write to standard output (No space left on device)\n");
  }
#endif
}

#if !defined(_WIN32)
// (Windows file names hold no control characters, and it has no pseudo-terminals.)

// Every byte of a report line is printable, the line feeds that end the lines aside.
bool has_raw_control_bytes(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\n') || byte == 0x7F;
  });
}

TEST(Zykinfo, NamesAndPathsKeepTheirControlCharactersOutOfTheTerminal) {
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path path = dir / "odd\nname\x1B[2J.zyk";
  const std::string shown_path = (dir / "odd\\nname\\x1B[2J.zyk").string();
  zyk_test::write_file(path, zyk_test::build_file({{"line\nbreak", data_types::uint8, 1, 0},
                                                   {"\x1B[31mred\x7F", data_types::uint8, 1, 1}},
                                                  1, {1, 2}));
  const fs::path missing = dir / "gone\r.zyk";

  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{path.string()},
       0,
       shown_path + "\n" + "  file size    " + std::to_string(fs::file_size(path)) + " bytes\n",
       ""},
      {{path.string()}, 0, "    line\\nbreak      uint8  1      0\n", ""},
      {{path.string()}, 0, "    \\x1B[31mred\\x7F  uint8  1      1\n", ""},
      {{"--stats", path.string()}, 0, shown_path + ": 1 particles\n", ""},
      {{"--stats", path.string()}, 0, "  line\\nbreak      1    1    1     0    0\n", ""},
      {{"--check", path.string()}, 0, shown_path + ": ok (1 particles)\n", ""},
      {{missing.string()},
       1,
       "",
       "zykinfo: " + (dir / "gone\\r.zyk").string() +
           ": cannot open for reading (No such file or directory)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out + c.err);
    const result r = run_zykinfo(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(has_raw_control_bytes(r.out));
  }

  // The CSV is data for other programs: names as stored, quoted where CSV needs it.
  const result r = run_zykinfo(dir, {"--dump", path.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\"line\nbreak\",\x1B[31mred\x7F\n1,2\n");
}

// -- progress --------------------------------------------------------------------------------

// Runs with 16 KiB of records making a run long, in place of zykinfo's 16 MiB.
const std::vector<std::string> long_runs_from_16_kib = {"ZYKINFO_TEST_LONG_RUN_BYTES=16384"};

// Runs zykinfo with its standard error on a pseudo-terminal and its standard output to
// /dev/null, or to the same terminal with `stdout_too`; `err` is what reached the terminal.
result run_on_terminal(const std::vector<std::string>& args, bool stdout_too = false,
                       const std::vector<std::string>& environment = long_runs_from_16_kib) {
  zyk_test::tool_run_options options;
  options.environment = environment;
  options.output = stdout_too ? zyk_test::tool_output::both_on_terminal
                              : zyk_test::tool_output::stderr_on_terminal;
  const result r = run_zykinfo(fs::path(), args, options);  // no output files
  EXPECT_NE(r.status, -1) << "no pseudo-terminal or zykinfo did not run";
  return r;
}

// "<percent>% (<done> of <total> particles)", perhaps followed by blanks.
bool is_progress_text(const std::string& text, std::uint64_t total) {
  const std::size_t percent_end = text.find("% (");
  const std::size_t done_end = text.find(" of " + std::to_string(total) + " particles)");
  const std::size_t end = text.find(')') + 1;
  auto digits = [&](std::size_t from, std::size_t to) {
    return from < to && std::all_of(text.begin() + from, text.begin() + to,
                                    [](char c) { return c >= '0' && c <= '9'; });
  };
  return percent_end != std::string::npos && done_end != std::string::npos &&
         digits(0, percent_end) && digits(percent_end + 3, done_end) &&
         text.find_first_not_of(' ', end) == std::string::npos;
}

// 4200 records of 12 bytes (Position): over the 16 KiB of records from which the tests make
// a run show its progress; the preview updates its line every 1024 records.
fs::path write_large_file(const fs::path& dir) {
  const fs::path path = dir / "large.zyk";
  float position[3] = {0, 0, 0};
  zyk_ofstream stream;
  stream.bind("Position", position, 3, data_types::float32);
  stream.open(path.string());
  for (int i = 0; i < 4200; ++i) {
    position[0] = static_cast<float>(i);
    stream.write_next_particle();
  }
  stream.close();
  return path;
}

TEST(ZykinfoProgress, LongRunsShowOneLineOnATerminalAndBlankIt) {
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path large = write_large_file(dir);
  const fs::path small = write_known_file(dir);
  const std::string png = (dir / "large.png").string();
  const struct {
    std::vector<std::string> mode;
    std::vector<std::string> steps;
  } cases[] = {
      {{"--check"}, {"checking"}},
      {{"--stats"}, {"reading"}},
      {{"--dump"}, {"dumping"}},
      {{"--preview", png}, {"measuring", "drawing"}},
  };
  for (const auto& c : cases) {
    if (c.mode[0] == "--preview" && !ZYKINFO_HAS_PREVIEW) continue;
    SCOPED_TRACE(c.mode[0]);
    std::vector<std::string> args = c.mode;
    args.push_back(large.string());
    const result r = run_on_terminal(args);
    EXPECT_EQ(r.status, 0);
    std::size_t at = 0;
    for (const std::string& step : c.steps) {
      const std::string start = "\rzykinfo: " + step + " " + large.string() + ": ";
      at = r.err.find(start, at);
      ASSERT_NE(at, std::string::npos) << r.err;
      at += start.size();
      const std::string shown = r.err.substr(at, r.err.find('\r', at) - at);
      EXPECT_TRUE(is_progress_text(shown, 4200)) << shown;
    }
    // The line stays one line and is blanked at the end.
    EXPECT_EQ(r.err.find('\n'), std::string::npos);
    const std::size_t blank = r.err.find_last_not_of(' ', r.err.size() - 2);
    EXPECT_EQ(r.err.back(), '\r');
    EXPECT_EQ(r.err[blank], '\r');
    EXPECT_GT(r.err.size() - blank, 40u);

    // None with --quiet, below zykinfo's own 16 MiB, for a small file, or away from a
    // terminal.
    args.insert(args.begin(), "--quiet");
    EXPECT_EQ(run_on_terminal(args).err, "");
    args.erase(args.begin());
    EXPECT_EQ(run_on_terminal(args, false, {}).err, "");
    zyk_test::tool_run_options away;
    away.environment = long_runs_from_16_kib;
    EXPECT_EQ(run_zykinfo(dir, args, away).err, "");
    args.back() = small.string();
    EXPECT_EQ(run_on_terminal(args).err, "");
  }
  // With the results on the same terminal, the line is blanked before they are printed.
  const struct {
    const char* mode;
    std::string first_result_line;
  } results[] = {
      {"--check", large.string() + ": ok (4200 particles)\r\n"},
      {"--stats", large.string() + ": 4200 particles\r\n"},
  };
  for (const auto& c : results) {
    SCOPED_TRACE(c.mode);
    const std::string shown = run_on_terminal({c.mode, large.string()}, true).err;
    const std::size_t at = shown.find(" \r" + c.first_result_line);
    ASSERT_NE(at, std::string::npos) << shown;
    EXPECT_EQ(shown.find('\n'), at + 1 + c.first_result_line.size());  // the first line feed
  }

  // Errors go to the terminal as they always do.
  EXPECT_EQ(run_on_terminal({"--check", (dir / "none.zyk").string()}).err,
            "zykinfo: " + (dir / "none.zyk").string() +
                ": cannot open for reading (No such file or directory)\r\n");
}

#endif  // !defined(_WIN32)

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

// Each pixel counts its particles: one particle stays visible, the densest pixel is at full
// brightness, those between in order of their counts, each in the mean colour of its own.
TEST(ZykinfoPreview, ShadesEachPixelByItsParticleCount) {
  const fs::path dir = zyk_test::scratch_dir();
  std::vector<std::vector<float>> positions, colours;
  const auto add = [&](float x, float y, int n, std::vector<float> colour) {
    for (int i = 0; i < n; ++i) {
      positions.push_back({x, y, 0});
      colours.push_back(colour);
    }
  };
  // On a square of 64 pixels the corners (0, 0), (10, 0), (0, 10) and (10, 10) land on the
  // pixels (4, 59), (59, 59), (4, 4) and (59, 4).
  add(0, 0, 1, {1, 1, 1});      // one white particle
  add(10, 10, 100, {1, 1, 1});  // the densest pixel: 100 white particles
  add(0, 10, 5, {1, 0, 0});     // 10 particles: 5 red and 5 blue
  add(0, 10, 5, {0, 0, 1});
  add(10, 0, 10, {1, 1, 1});  // 10 white particles
  const fs::path path = write_particles(dir / "dense.zyk", positions, colours);
  const fs::path png = dir / "dense.png";
  const result r = run_zykinfo(dir, {"--preview", png.string(), "--size", "64", path.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const picture p = read_png(png);
  ASSERT_EQ(p.width, 64u);
  EXPECT_EQ(p.lit_pixels(), 4);

  // The mean colour at brightness 0.3 + 0.7 * log(n) / log(100), over the background.
  const auto shaded = [](std::vector<double> mean, int n) {
    const double brightness = 0.3 + 0.7 * std::log(n) / std::log(100.0);
    const double background[3] = {16, 16, 24};
    std::string text;
    for (int k = 0; k < 3; ++k) {
      if (k > 0) text += ",";
      text += std::to_string(std::lround(background[k] + (mean[k] - background[k]) * brightness));
    }
    return text;
  };
  EXPECT_EQ(p.colour(59, 4), "255,255,255");
  EXPECT_EQ(p.colour(4, 59), shaded({255, 255, 255}, 1));
  EXPECT_EQ(p.colour(59, 59), shaded({255, 255, 255}, 10));
  EXPECT_EQ(p.colour(4, 4), shaded({127.5, 0, 127.5}, 10));  // red and blue in equal parts
  EXPECT_GT(p.at(4, 59)[0], 16 + 50);                        // one particle is plainly visible
  EXPECT_LT(p.at(4, 59)[0], p.at(59, 59)[0]);
  EXPECT_LT(p.at(59, 59)[0], p.at(59, 4)[0]);

  // The same file gives the same bytes.
  const fs::path again = dir / "again.png";
  ASSERT_EQ(run_zykinfo(dir, {"--preview", again.string(), "--size", "64", path.string()}).status,
            0);
  EXPECT_EQ(zyk_test::read_file(again), zyk_test::read_file(png));
}

// The colour rule: a Color of arity 3 or 4, floats as 0..1, uint8 / 255, uint16 / 65535, an
// alpha not drawn; any other Color is no colour and its particles are white.
TEST(ZykinfoPreview, ColoursByTheColourRule) {
  const fs::path dir = zyk_test::scratch_dir();
  for (const zyk_test::colour_case& c : zyk_test::colour_cases()) {
    const std::string what =
        std::string(data_types::names[c.type]) + "[" + std::to_string(c.arity) + "]";
    SCOPED_TRACE(what);
    const fs::path path = zyk_test::write_colour_case(dir / (what + ".zyk"), c);
    const fs::path png = dir / (what + ".png");
    const result r = run_zykinfo(dir, {"--preview", png.string(), "--size", "64", path.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const picture p = read_png(png);
    ASSERT_EQ(p.width, 64u);
    EXPECT_EQ(p.colour(4, 59), c.drawn[0]);
    EXPECT_EQ(p.colour(59, 4), c.drawn[1]);
  }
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
  EXPECT_EQ(p.lit_pixels(), 3);  // one pixel a particle at any size

  r = run_zykinfo(dir, {"--preview", png.string(), known.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_png(png).width, 512u);
  EXPECT_EQ(read_png(png).lit_pixels(), 3);

  const fs::path flat = dir / "flat.zyk";
  zyk_test::write_file(flat,
                       zyk_test::build_file({{"Position", data_types::float32, 2, 0}}, 0, {}));
  r = run_zykinfo(dir, {"--preview", png.string(), flat.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykinfo: " + flat.string() + ": no \"Position\" channel of arity 3 to draw\n");

  const fs::path nowhere = dir / "no-such-dir" / "p.png";
  r = run_zykinfo(dir, {"--preview", nowhere.string(), known.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zykinfo: " + nowhere.string() +
                       ": cannot create a file in its folder (No such file or directory)\n");
}

#if !defined(_WIN32)
TEST(ZykinfoPreview, FailedWriteLeavesTheOutputAsItWas) {
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path known = write_known_file(dir);
  const fs::path out = dir / "out";
  fs::create_directory(out);
  const fs::path existing = out / "existing.png";
  const fs::path target = out / "target.txt";
  const fs::path link = out / "link.png";
  zyk_test::write_file(existing, {'k', 'e', 'e', 'p'});
  zyk_test::write_file(target, {'t', 'o', 'o'});
  fs::create_symlink(target, link);

  // Files may grow to 512 bytes here, less than the picture needs; the write fails. The
  // shell sets the limit and runs zykinfo with the arguments as they are ("$0" "$@").
  const std::vector<std::string> small_files = {
      "/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\"", ZYKINFO_PATH};
  for (const fs::path& path : {existing, link}) {
    SCOPED_TRACE(path.filename());
    std::vector<std::string> argv = small_files;
    for (const std::string& arg : {std::string("--preview"), path.string(), std::string("--size"),
                                   std::string("1024"), known.string()}) {
      argv.push_back(arg);
    }
    const result r = zyk_test::run_tool(argv, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "zykinfo: " + path.string() + ": cannot write the PNG file (File too large)\n");
  }
  EXPECT_EQ(read_text(existing), "keep");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_text(target), "too");
  EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 3);  // no temporary file left

  // Without the limit the picture takes the place of what was there.
  const result r = run_zykinfo(dir, {"--preview=" + existing.string(), known.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_png(existing).width, 512u);
  EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 3);
}

#endif  // !defined(_WIN32)

TEST(ZykinfoPreview, RefusesToWriteOverItsInput) {
  const fs::path dir = zyk_test::scratch_dir();
  const fs::path known = write_known_file(dir);
  const zyk_test::bytes before = zyk_test::read_file(known);
  const fs::path alias = dir / "alias.zyk";
  fs::create_symlink(known, alias);
  for (const fs::path& out : {known, alias, dir / "." / "known.zyk"}) {
    SCOPED_TRACE(out);
    const result r = run_zykinfo(dir, {"--preview", out.string(), known.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "zykinfo: " + out.string() + ": is the input file; the preview would overwrite it\n");
    EXPECT_EQ(zyk_test::read_file(known), before);
  }

  // The output and the input swapped: the path after --preview is another ZYK file (found by
  // its magic bytes, whatever its name), which stays as it was.
  const fs::path other = dir / "other.png";
  fs::copy_file(known, other);
  fs::create_directory(dir / "input");
  const fs::path input = write_known_file(dir / "input");
  for (const fs::path& out : {known, other}) {
    SCOPED_TRACE(out);
    const result r = run_zykinfo(dir, {"--preview", out.string(), input.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zykinfo: " + out.string() +
                         ": is a ZYK file; --preview names the output, the file to read comes "
                         "last\n");
    EXPECT_EQ(zyk_test::read_file(out), before);
  }
}
#endif

}  // namespace
