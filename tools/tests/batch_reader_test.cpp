// The batch reader hands over the source's batches in order from its own thread, passes the
// source's error on, and stops when destroyed early. The suite name puts it in the tsan run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "tools/zykconvert/batch_reader.hpp"

namespace {

using zykconvert::batch_reader;

// Records of one uint32 channel numbered from 0; throws at record `fail_at` if given.
class counting_source : public zykconvert::record_source {
 public:
  counting_source(std::uint64_t total, std::uint64_t fail_at = ~std::uint64_t{0})
      : count(total), fail_at(fail_at) {
    table.add("N", zykio::data_types::uint32, 1);
  }
  const zykconvert::channel_table& channels() const override { return table; }
  std::uint64_t total() const override { return count; }
  std::uint64_t read(char* buffer, std::uint64_t max_records) override {
    std::uint64_t n = 0;
    for (; n < max_records && next < count; ++n, ++next) {
      if (next == fail_at) throw std::runtime_error("record " + std::to_string(next) + " is bad");
      const auto value = static_cast<std::uint32_t>(next);
      std::memcpy(buffer + 4 * n, &value, 4);
    }
    reads += 1;
    return n;
  }
  std::atomic<int> reads{0};

 private:
  zykconvert::channel_table table;
  std::uint64_t count;
  std::uint64_t fail_at;
  std::uint64_t next = 0;
};

TEST(ParallelBatchReader, HandsOverEveryRecordInOrder) {
  for (const std::uint64_t total : {0, 1, 7, 10, 1000}) {
    SCOPED_TRACE(total);
    counting_source source(total);
    batch_reader reader(source, 7);
    std::uint64_t expected = 0;
    while (const batch_reader::batch* b = reader.next()) {
      ASSERT_GT(b->count, 0u);
      ASSERT_LE(b->count, 7u);
      for (std::uint64_t i = 0; i < b->count; ++i, ++expected) {
        std::uint32_t value;
        std::memcpy(&value, b->records.data() + 4 * i, 4);
        ASSERT_EQ(value, expected);
      }
    }
    EXPECT_EQ(expected, total);
    EXPECT_EQ(reader.next(), nullptr);
  }
}

// A source smaller than a batch gets a batch of its own size (a small frame zero-fills no
// unused memory); a larger one the same full batches as ever, the last one partial.
TEST(ParallelBatchReader, BatchesHoldNoMoreThanTheSource) {
  for (const std::uint64_t total : {0, 1, 6, 7, 8, 20}) {
    SCOPED_TRACE(total);
    counting_source source(total);
    batch_reader reader(source, 7);
    std::uint64_t seen = 0;
    while (const batch_reader::batch* b = reader.next()) {
      EXPECT_EQ(b->records.size(), 4 * std::min<std::uint64_t>(7, total));
      EXPECT_EQ(b->count, std::min<std::uint64_t>(7, total - seen));
      seen += b->count;
    }
    EXPECT_EQ(seen, total);
  }
}

TEST(ParallelBatchReader, PassesTheSourcesErrorOnAfterTheGoodBatches) {
  counting_source source(100, 50);
  batch_reader reader(source, 10);
  std::uint64_t records = 0;
  try {
    while (const batch_reader::batch* b = reader.next()) records += b->count;
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "record 50 is bad");
  }
  EXPECT_EQ(records, 50u);
}

TEST(ParallelBatchReader, StopsWhenDestroyedEarly) {
  counting_source source(1000000);
  {
    batch_reader reader(source, 10);
    ASSERT_NE(reader.next(), nullptr);
  }
  // A few batches in flight at most, not the whole source.
  EXPECT_LT(source.reads.load(), 10);
}

}  // namespace
