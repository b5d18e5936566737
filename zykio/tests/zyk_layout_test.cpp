/*
 * Checks how a layout keeps its channels: the order they are listed in, the byte size they add up
 * to, lookup by name, and what is refused with which exception. Each test builds its own layout,
 * fills it through add_channel and then reads it back by index, by name and through size(), so no
 * state passes between tests. The refusal tests also query the layout after the throw, to show
 * that a failed add leaves it as it was.
 */
#include <zykio/zyk_layout.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

namespace data_types = zykio::data_types;
using zykio::zyk_layout;

// Returns the text of the std::out_of_range; a lookup that succeeds gives "no exception", so a
// wrong result shows up as a plain string mismatch. Exceptions of other types pass through and
// fail the test.
std::string message_of_get_channel(const zyk_layout& layout, const std::string& name) {
  try {
    layout.get_channel(name);
  } catch (const std::out_of_range& error) {
    return error.what();
  }
  return "no exception";
}

TEST(ZykLayout, StartsEmpty) {
  const zyk_layout layout;
  EXPECT_EQ(layout.num_channels(), 0u);
  EXPECT_EQ(layout.size(), 0u);
  EXPECT_FALSE(layout.has_channel(""));
}

TEST(ZykLayout, ListsChannelsInOrderOfAdditionAndSumsTheirSizes) {
  zyk_layout layout;
  layout.add_channel("Position", data_types::float32, 3, 0);
  // Position takes 3 * 4 = 12 bytes, so Color starts at 12 and adds 3 * 2 = 6, which makes 18.
  layout.add_channel("Color", data_types::float16, 3, 12);

  ASSERT_EQ(layout.num_channels(), 2u);
  EXPECT_EQ(layout.get_channel_name(0), "Position");
  EXPECT_EQ(layout.get_channel_name(1), "Color");
  EXPECT_EQ(layout.size(), 18u);

  const auto& color = layout.get_channel("Color");
  EXPECT_EQ(color.offset, 12u);
  EXPECT_EQ(color.arity, 3u);
  EXPECT_EQ(color.type, data_types::float16);
}

TEST(ZykLayout, ListingOrderIsNeverNameOrder) {
  zyk_layout layout;
  layout.add_channel("b", data_types::uint8, 1, 0);
  // Added in reverse alphabetical order, so an index sorted by name would swap the two. The size
  // is 1 + 2 * 8 = 17, with no padding counted before the int64 at offset 1.
  layout.add_channel("a", data_types::int64, 2, 1);
  EXPECT_EQ(layout.get_channel_name(0), "b");
  EXPECT_EQ(layout.get_channel_name(1), "a");
  EXPECT_EQ(layout.size(), 17u);
}

TEST(ZykLayout, SizeOfEveryTypeCountsPerElement) {
  zyk_layout layout;
  std::uint64_t expected = 0;
  for (int code = 0; code < data_types::type_count; ++code) {
    const auto type = static_cast<data_types::enum_t>(code);
    // The type's own name serves as the channel name, which keeps the names distinct, and the
    // running total before this channel is its offset.
    layout.add_channel(data_types::names[code], type, 5, expected);
    expected += 5 * data_types::sizes[code];
    EXPECT_EQ(layout.size(), expected) << data_types::names[code];
  }
  // The loop takes its sizes from the table under test; this fixed sum, 5 * 44 = 220, catches a
  // changed table entry that the loop would follow.
  EXPECT_EQ(expected, 5u * 44u);
}

TEST(ZykLayout, DuplicateNameIsRefusedAndChangesNothing) {
  zyk_layout layout;
  layout.add_channel("Position", data_types::float32, 3, 0);
  try {
    // Differs from the first channel in type, arity and offset, so an overwrite would show as
    // float64 and 8 bytes instead of 12.
    layout.add_channel("Position", data_types::float64, 1, 12);
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Duplicate channel \"Position\" detected");
  }
  EXPECT_EQ(layout.num_channels(), 1u);
  EXPECT_EQ(layout.size(), 12u);
  EXPECT_EQ(layout.get_channel("Position").type, data_types::float32);
}

TEST(ZykLayout, NamesAreCaseSensitiveAndUntrimmed) {
  zyk_layout layout;
  layout.add_channel("Position", data_types::float32, 3, 0);
  layout.add_channel("position", data_types::float32, 3, 12);
  layout.add_channel(" Position", data_types::float32, 3, 24);
  // An empty string is a name like the others once it has been added.
  layout.add_channel("", data_types::uint8, 1, 36);
  EXPECT_EQ(layout.num_channels(), 4u);
  EXPECT_TRUE(layout.has_channel(""));
  EXPECT_FALSE(layout.has_channel("POSITION"));
}

TEST(ZykLayout, MissingNameIsOutOfRange) {
  zyk_layout layout;
  layout.add_channel("Position", data_types::float32, 3, 0);
  EXPECT_EQ(message_of_get_channel(layout, "Velocity"), "There is no channel named \"Velocity\"");
  EXPECT_EQ(message_of_get_channel(layout, "position"), "There is no channel named \"position\"");
  EXPECT_EQ(message_of_get_channel(layout, ""), "There is no channel named \"\"");
}

TEST(ZykLayout, ArityZeroIsListedButTakesNoBytes) {
  zyk_layout layout;
  layout.add_channel("Empty", data_types::float64, 0, 0);
  EXPECT_EQ(layout.num_channels(), 1u);
  EXPECT_EQ(layout.get_channel_name(0), "Empty");
  EXPECT_EQ(layout.size(), 0u);
}

TEST(ZykLayout, OffsetsAreStoredAsGivenAndNeverChangeTheSize) {
  zyk_layout layout;
  layout.add_channel("Far", data_types::int32, 1, 100);
  // One int32 gives 4; a size taken from the channel's end would be 104.
  EXPECT_EQ(layout.size(), 4u);
  EXPECT_EQ(layout.get_channel("Far").offset, 100u);
}

TEST(ZykLayout, ClearEmptiesAndAllowsTheSameNamesAgain) {
  zyk_layout layout;
  layout.add_channel("Position", data_types::float32, 3, 0);
  layout.add_channel("ID", data_types::uint16, 1, 12);
  layout.clear();
  EXPECT_EQ(layout.num_channels(), 0u);
  EXPECT_EQ(layout.size(), 0u);
  EXPECT_FALSE(layout.has_channel("Position"));

  // Reusing the name with another type shows that neither the old entry nor its size survives: a
  // leftover ID would throw as a duplicate.
  layout.add_channel("ID", data_types::uint64, 1, 0);
  EXPECT_EQ(layout.num_channels(), 1u);
  EXPECT_EQ(layout.get_channel_name(0), "ID");
  EXPECT_EQ(layout.size(), 8u);
}

TEST(ZykLayout, TypeCodeOutsideTheTypesIsRefusedAndChangesNothing) {
  zyk_layout layout;
  layout.add_channel("Position", data_types::float32, 3, 0);
  // The negative values would slip past a check that only compares with an upper bound.
  for (const std::int32_t value : {11, 12, -1, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(value);
    try {
      layout.add_channel("Bad", static_cast<data_types::enum_t>(value), 1, 12);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()),
                "Invalid data type code " + std::to_string(value) + " for channel \"Bad\"");
    }
    // Checked on each pass, because the name "Bad" is reused: had one refusal stored it, the next
    // add would fail as a duplicate instead.
    EXPECT_EQ(layout.num_channels(), 1u);
    EXPECT_EQ(layout.size(), 12u);
    EXPECT_FALSE(layout.has_channel("Bad"));
  }
}

TEST(ZykLayout, DuplicateIsReportedBeforeABadTypeCode) {
  zyk_layout layout;
  layout.add_channel("Position", data_types::float32, 3, 0);
  // std::invalid_argument is a logic_error, not a runtime_error, so this passes only if the
  // duplicate check comes first.
  EXPECT_THROW(layout.add_channel("Position", static_cast<data_types::enum_t>(42), 1, 12),
               std::runtime_error);
}

}  // namespace
