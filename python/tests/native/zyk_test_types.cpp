// zyk_test_types: prints zykio's type table and compatibility rule, for the Python tests to
// compare with the package's own.
//
//   {"types": [{"code": 0, "name": "int16", "size": 2, "float": false, "signed": true}, ...],
//    "compatible": ["YYYYYY-----", ...]}
//
// "compatible" has one row per source type and one column per destination type, both in
// code order: 'Y' where is_compatible(destination, source), '-' elsewhere.
#include <zykio/data_types.hpp>

#include <cstdio>

namespace {

const char* boolean(bool value) {
  return value ? "true" : "false";
}

}  // namespace

int main() {
  namespace data_types = zykio::data_types;
  using zykio::detail::type_table;
  std::printf("{\"types\": [");
  for (int code = 0; code < data_types::type_count; ++code) {
    const zykio::detail::type_description& row = type_table[code];
    std::printf(
        "%s\n  {\"code\": %d, \"name\": \"%s\", \"size\": %zu, \"float\": %s, "
        "\"signed\": %s}",
        code == 0 ? "" : ",", static_cast<int>(row.code), row.name, row.size, boolean(row.is_float),
        boolean(row.is_signed));
  }
  std::printf("],\n \"compatible\": [");
  for (int source = 0; source < data_types::type_count; ++source) {
    std::printf("%s\n  \"", source == 0 ? "" : ",");
    for (int destination = 0; destination < data_types::type_count; ++destination) {
      const bool fits = zykio::detail::is_compatible(static_cast<data_types::enum_t>(destination),
                                                     static_cast<data_types::enum_t>(source));
      std::putchar(fits ? 'Y' : '-');
    }
    std::putchar('"');
  }
  std::printf("]}\n");
  return 0;
}
