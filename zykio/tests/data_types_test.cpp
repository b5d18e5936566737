/*
 * Checks the type codes and the parser for texts such as "float32[3]" against expected values
 * written out as plain integers. One fact table drives the checks of names, sizes and classes, and
 * the compatibility rule is compared pair by pair with the table in compatibility_table.hpp. The
 * parser runs over a list of texts it must accept and a list it must refuse by throwing. Loops
 * name their current case through SCOPED_TRACE, so a failure shows which entry broke.
 */
#include <zykio/data_types.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "compatibility_table.hpp"

namespace {

using zykio::data_types::enum_t;
namespace data_types = zykio::data_types;
namespace detail = zykio::detail;

enum_t code(int value) {
  return static_cast<enum_t>(value);
}

struct type_fact {
  int code;
  const char* name;
  std::size_t size;
  bool is_float;
  bool is_signed;
};

// The type codes as the file stores them.
const type_fact type_facts[] = {
    {0, "int16", 2, false, true},   {1, "int32", 4, false, true},   {2, "int64", 8, false, true},
    {3, "float16", 2, true, true},  {4, "float32", 4, true, true},  {5, "float64", 8, true, true},
    {6, "uint16", 2, false, false}, {7, "uint32", 4, false, false}, {8, "uint64", 8, false, false},
    {9, "int8", 1, false, true},    {10, "uint8", 1, false, false},
};

TEST(DataTypes, NamesSizesAndClassesFollowTheCodes) {
  // Fatal assertions, because the loop below indexes names and sizes by code and would read past a
  // shorter array.
  ASSERT_EQ(data_types::type_count, 11);
  ASSERT_EQ(data_types::names.size(), 11u);
  ASSERT_EQ(data_types::sizes.size(), 11u);
  for (const type_fact& fact : type_facts) {
    SCOPED_TRACE(fact.name);
    EXPECT_STREQ(data_types::names[fact.code], fact.name);
    EXPECT_EQ(data_types::sizes[fact.code], fact.size);
    EXPECT_EQ(detail::is_float(code(fact.code)), fact.is_float);
    EXPECT_EQ(detail::is_signed(code(fact.code)), fact.is_signed);
    EXPECT_TRUE(data_types::is_valid(code(fact.code)));
  }
}

// The fact table works with bare numbers; this ties the enumerators themselves to them, so
// reordering the enum fails here.
TEST(DataTypes, EnumeratorsHaveTheFileCodes) {
  EXPECT_EQ(data_types::int16, 0);
  EXPECT_EQ(data_types::float16, 3);
  EXPECT_EQ(data_types::float64, 5);
  EXPECT_EQ(data_types::uint16, 6);
  EXPECT_EQ(data_types::uint64, 8);
  EXPECT_EQ(data_types::int8, 9);
  EXPECT_EQ(data_types::uint8, 10);
  static_assert(sizeof(enum_t) == 4, "codes are 32-bit values");
}

TEST(DataTypes, TraitsGiveTheCodesOfTheBindableTypes) {
  EXPECT_EQ(data_types::traits<std::uint16_t>::data_type(), data_types::uint16);
  EXPECT_EQ(data_types::traits<float>::data_type(), data_types::float32);
  EXPECT_EQ(data_types::traits<double>::data_type(), data_types::float64);
}

TEST(DataTypes, ValuesOutsideTheCodesAreNoTypes) {
  for (const std::int32_t value : {-1, 11, 12, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(data_types::is_valid(code(value)));
    EXPECT_FALSE(detail::is_float(code(value)));
    EXPECT_FALSE(detail::is_signed(code(value)));
    // float32 is compatible with itself, so a refusal here can only come from the invalid code;
    // both argument positions are tried.
    EXPECT_FALSE(detail::is_compatible(code(value), data_types::float32));
    EXPECT_FALSE(detail::is_compatible(data_types::float32, code(value)));
  }
}

TEST(DataTypes, CompatibilityTable) {
  for (int source = 0; source < 11; ++source) {
    for (int destination = 0; destination < 11; ++destination) {
      SCOPED_TRACE(std::string("from ") + data_types::names[source] + " to " +
                   data_types::names[destination]);
      // Destination comes first in both calls, and the rule is not symmetric: int16 into float16
      // is allowed, float16 into int16 is not, so swapped arguments would show.
      const bool expected = zyk_test::compatible(destination, source);
      EXPECT_EQ(detail::is_compatible(code(destination), code(source)), expected);
    }
  }
}

struct parsed_fact {
  const char* text;
  int code;
  std::size_t arity;
};

// An unknown name is no error: it yields code 11, which is type_count, and keeps its arity. Empty
// brackets give arity 0, text after the closing bracket is ignored, and leading zeros do not count
// towards the limit of 2147483647.
const parsed_fact accepted_texts[] = {
    {"float32[3]", 4, 3},
    {"  uint16 [1]", 6, 1},
    {"float16[]", 3, 0},
    {"int8[007]", 9, 7},
    {"float32[3] extra", 4, 3},
    {"float32[3]]", 4, 3},
    {"Float32[3]", 11, 3},
    {"float[3]", 11, 3},
    {"[3]", 11, 3},
    {" \t\n\v\f\rint64\t\n\v\f\r [12]", 2, 12},
    {"uint8[255]", 10, 255},
    {"int16[1]", 0, 1},
    {"int32[1]", 1, 1},
    {"float64[1]", 5, 1},
    {"uint32[1]", 7, 1},
    {"uint64[1]", 8, 1},
    {"type_count[1]", 11, 1},
    {"float32[2147483647]", 4, 2147483647},
    {"float32[00000000000000002147483647]", 4, 2147483647},
};

TEST(ParseDataType, AcceptedTexts) {
  for (const parsed_fact& fact : accepted_texts) {
    SCOPED_TRACE(fact.text);
    const auto parsed = data_types::parse_data_type(fact.text);
    EXPECT_EQ(parsed.first, fact.code);
    EXPECT_EQ(parsed.second, fact.arity);
  }
}

// Blanks may surround the name but not the number, and signs are refused. 2147483648 is one past
// the largest arity; 4294967296 would become 0 if cut to 32 bits.
const char* const rejected_texts[] = {
    "float32",
    "float32 ",
    "",
    "   ",
    "float 32[3]",
    "float32[ 3]",
    "float32[3 ]",
    "float32[-3]",
    "float32[+3]",
    "float32[3",
    "float32[x]",
    "float32[",
    "float32 x[3]",
    "  float32(3)  ",
    "float32[2147483648]",
    "float32[4294967296]",
    "float32[99999999999999999999999999]",
};

TEST(ParseDataType, RejectedTextsRepeatTheWholeInput) {
  for (const std::string text : rejected_texts) {
    SCOPED_TRACE(text);
    try {
      data_types::parse_data_type(text);
      // Reached only when nothing was thrown; the failure is not fatal, so the remaining texts
      // still run.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), ("Invalid data type string: \"" + text + "\"").c_str());
    }
  }
}

TEST(ParseDataType, NonAsciiDigitsAndEmbeddedNulAreNoDigits) {
  EXPECT_THROW(data_types::parse_data_type("float32[\xd9\xa3]"), std::runtime_error);
  // The explicit length 11 carries the NUL and what follows it into the string; without it the
  // text would end at the NUL.
  EXPECT_THROW(data_types::parse_data_type(std::string("float32[3\0]", 11)), std::runtime_error);
  // An embedded NUL in the name is part of the name, which then matches no type.
  EXPECT_EQ(data_types::parse_data_type(std::string("float32\0[3]", 11)).first,
            data_types::type_count);
}

}  // namespace
