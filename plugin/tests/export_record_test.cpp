// zykio's tests (and the fuzzer's seeds) write export files through their own copy of the
// export's staging record; it must stay the plug-in's record: the same fields, bound into
// the same channels.
#include "plugin/export_record.hpp"
#include "zykio/tests/zyk_export_record.hpp"
#include "zykio/tests/zyk_file_support.hpp"

#include <zykio/zyk_ifstream.hpp>
#include <zykio/zyk_ofstream.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <type_traits>
#include <vector>

namespace fs = std::filesystem;

namespace {

using plugin_record = ::export_record;
using test_record = zyk_test::export_record;

// Array extents are part of the type, so a field that went from float[3] to float[4] in one record
// fails here too.
template <class A, class B>
constexpr bool same_field = std::is_same_v<A, B>;

// Pairs the fields by name. A field added to both records needs a line of its own here, because
// the assertion looks at these five and nothing else.
static_assert(same_field<decltype(plugin_record::position), decltype(test_record::position)> &&
                  same_field<decltype(plugin_record::color), decltype(test_record::color)> &&
                  same_field<decltype(plugin_record::velocity), decltype(test_record::velocity)> &&
                  same_field<decltype(plugin_record::density), decltype(test_record::density)> &&
                  same_field<decltype(plugin_record::id), decltype(test_record::id)>,
              "the tests' export record has the plug-in's fields, of the plug-in's types");

// Values that every channel's conversion keeps apart, different in every record.
std::vector<test_record> some_records() {
  std::vector<test_record> records(3);
  for (int i = 0; i < 3; ++i) {
    test_record& r = records[i];
    for (int axis = 0; axis < 3; ++axis) {
      // Record 0 gets position 0.1, 1.1, 2.1, colour 0, 0.25, 0.5 and velocity -2049, -4098,
      // -6147. A half float cannot hold 2049, so the velocities show the rounding as well.
      r.position[axis] = 0.1f * (i + 1) + axis;
      r.color[axis] = 0.25f * axis + i;
      r.velocity[axis] = -2049.0f * (axis + 1) + i;
    }
    r.density = 0.001 * (i + 1);
    r.id = static_cast<std::uint16_t>(40000 + i);
  }
  return records;
}

// Follows the export's pattern: bind once, then overwrite the same staging record before each
// write. The stream reads through the bound fields, so staging is declared before out and
// destroyed after it.
fs::path write_through_the_plugin(const fs::path& path, const std::vector<test_record>& records) {
  plugin_record staging;
  zykio::zyk_ofstream out;
  bind_export_record(out, staging);
  out.open(path.string());
  for (const test_record& r : records) {
    std::copy(r.position, r.position + 3, staging.position);
    std::copy(r.color, r.color + 3, staging.color);
    std::copy(r.velocity, r.velocity + 3, staging.velocity);
    staging.density = r.density;
    staging.id = r.id;
    out.write_next_particle();
  }
  // The caller reads the file back as soon as this returns, so it has to be finished here.
  out.close();
  return path;
}

}  // namespace

// Equal bytes cover the header, the channel table and the compressed records at once. Reading the
// file back then ties the 34 of export_record_size to the record size the reader finds.
TEST(ExportRecord, TheTestsCopyWritesTheFileThePluginWrites) {
  const fs::path dir = zyk_test::scratch_dir();
  const std::vector<test_record> records = some_records();
  const fs::path from_tests = zyk_test::write_export_file(dir / "tests-record.zyk", records);
  const fs::path from_plugin = write_through_the_plugin(dir / "plugin-record.zyk", records);
  EXPECT_EQ(zyk_test::read_file(from_tests), zyk_test::read_file(from_plugin));

  zykio::zyk_ifstream in;
  in.open(from_plugin.string());
  EXPECT_EQ(in.record_size(), export_record_size);
  EXPECT_EQ(in.particle_count(), 3);
}
