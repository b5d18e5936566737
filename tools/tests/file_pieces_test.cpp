// One file's page data made on each of its roads (every record kept by the first read; the
// even sample's records kept; the file read again) is the same data, byte for byte: the
// roads differ only in where the second read finds the records.
#include <zykio/zyk_ifstream.hpp>
#include <zykio/zyk_ofstream.hpp>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "tools/zykinfo/page/file_pieces.hpp"
#include "tools/zykinfo/page/page_survey.hpp"
#include "tools/zykinfo/page/record_plan.hpp"
#include "zykio/tests/zyk_file_support.hpp"

namespace fs = std::filesystem;
using namespace zykio;
using namespace zykinfo;

namespace {

// 100,000 records over four pieces; every 1000th from 7 on undrawable when `holes`.
fs::path write_file(const fs::path& path, bool holes) {
  float position[3] = {0, 0, 0};
  double density = 0;
  zyk_ofstream stream;
  stream.bind("Position", position, 3, data_types::float32);
  stream.bind("Density", &density, 1, data_types::float64);
  stream.open(path.string());
  for (std::uint64_t i = 0; i < 100000; ++i) {
    const bool hole = holes && i % 1000 == 7;
    position[0] = hole ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(i % 977);
    position[1] = static_cast<float>(std::sin(static_cast<double>(i)));
    position[2] = static_cast<float>(i / 1000);
    density = std::cos(static_cast<double>(i) * 0.01);
    stream.write_next_particle();
  }
  stream.close();
  return path;
}

struct page_data {
  std::vector<unsigned char> data;
  frame_part frame;
};

// Both reads of the page of `path` with `budget` bytes to keep records in.
page_data make_page(const fs::path& path, std::uint64_t max_points, std::uint64_t budget_bytes) {
  zyk_ifstream in;
  in.open(path.string());
  page_survey s;
  s.values = choose_values(in.get_layout(), path.string(), false, {});
  frame_part frame;
  frame.file = path.string();
  frame.plan = plan_records(in, s.values);
  file_findings found;
  keep_budget budget(budget_bytes);
  survey_file_in_pieces(in, frame, found, s.values, max_points, budget, {});
  add_findings(s, frame, found);
  if (!frame.kept && !frame.kept_sample) in.open(path.string());
  const page_quantiser quantiser(s.bounds, s.values);
  std::vector<deflated_part> parts;
  const std::uint64_t size =
      collect_file_pieces(in, frame, max_points, quantiser, false, {}, parts);
  const std::vector<unsigned char> deflated = join_parts(parts);
  page_data page;
  page.data.resize(size);
  uLongf got = static_cast<uLongf>(size);
  EXPECT_EQ(uncompress(page.data.data(), &got, deflated.data(), deflated.size()), Z_OK);
  EXPECT_EQ(got, size);
  page.frame = frame;
  return page;
}

TEST(FilePieces, EveryRoadGivesTheSameData) {
  const fs::path dir = zyk_test::scratch_dir();
  const std::uint64_t record = 20;                       // 3 float32 and a float64
  const std::uint64_t all = 4 * piece_records * record;  // what keeping every record takes
  for (const bool holes : {false, true}) {
    const fs::path file = write_file(dir / (holes ? "holes.zyk" : "full.zyk"), holes);
    for (const std::uint64_t max_points : {std::uint64_t{100000}, std::uint64_t{9999}}) {
      SCOPED_TRACE(std::string(holes ? "holes" : "full") + ", " + std::to_string(max_points));
      const page_data kept = make_page(file, max_points, all);
      ASSERT_TRUE(kept.frame.kept);
      ASSERT_EQ(kept.frame.points, holes ? std::min<std::uint64_t>(max_points, 99900) : max_points);
      // Too little for every record: the sample's records, when they fit and every record
      // was drawable; else the file is read again.
      const page_data sampled = make_page(file, max_points, max_points * record);
      EXPECT_FALSE(sampled.frame.kept);
      EXPECT_EQ(sampled.frame.kept_sample, !holes);
      EXPECT_EQ(sampled.data, kept.data);
      const page_data read_again = make_page(file, max_points, 0);
      EXPECT_FALSE(read_again.frame.kept || read_again.frame.kept_sample);
      EXPECT_EQ(read_again.data, kept.data);
    }
  }
}

}  // namespace
