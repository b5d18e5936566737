// Heap allocations while particles are written: after the first flush of the output buffer,
// writing a particle through the file stream allocates nothing.
//
// The global operator new and delete are replaced by versions that forward to malloc and
// free and count the allocations made while a test has counting switched on. Forwarding to
// malloc keeps AddressSanitizer's checks, which watch malloc and free. zlib allocates with
// malloc, not operator new, but only when the compressor starts (in open), before the loop.
#include <zykio/zyk_ifstream.hpp>
#include <zykio/zyk_ofstream.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>

#if defined(_WIN32)
#include <malloc.h>
#endif

#include "zyk_export_record.hpp"
#include "zyk_file_support.hpp"
#include "zyk_read_test_support.hpp"

namespace {

std::atomic<bool> counting{false};
std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> largest{0};

void count_allocation(std::size_t size) {
  if (!counting.load(std::memory_order_relaxed)) return;
  allocations.fetch_add(1, std::memory_order_relaxed);
  std::size_t seen = largest.load(std::memory_order_relaxed);
  while (size > seen && !largest.compare_exchange_weak(seen, size)) {
  }
}

void* counted_allocation(std::size_t size) {
  count_allocation(size);
  return std::malloc(size == 0 ? 1 : size);
}

void* counted_aligned_allocation(std::size_t size, std::align_val_t alignment) {
  count_allocation(size);
  const std::size_t align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
#if defined(_WIN32)
  return _aligned_malloc(size == 0 ? 1 : size, align);
#else
  void* memory = nullptr;
  return posix_memalign(&memory, align, size == 0 ? 1 : size) == 0 ? memory : nullptr;
#endif
}

// Not inlined: GCC would otherwise see free() applied to what a new-expression returned.
[[gnu::noinline]] void release(void* memory) {
  std::free(memory);
}

// Windows frees aligned blocks with a function of their own.
[[gnu::noinline]] void release_aligned(void* memory) {
#if defined(_WIN32)
  _aligned_free(memory);
#else
  std::free(memory);
#endif
}

void* throwing(void* memory) {
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

void* operator new(std::size_t size) {
  return throwing(counted_allocation(size));
}
void* operator new[](std::size_t size) {
  return throwing(counted_allocation(size));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counted_allocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted_allocation(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return throwing(counted_aligned_allocation(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return throwing(counted_aligned_allocation(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return counted_aligned_allocation(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return counted_aligned_allocation(size, alignment);
}
void operator delete(void* memory) noexcept {
  release(memory);
}
void operator delete[](void* memory) noexcept {
  release(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  release(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
  release(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  release(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
  release_aligned(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
  release_aligned(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
  release_aligned(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
  release_aligned(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  release_aligned(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  release_aligned(memory);
}

namespace {

namespace data_types = zykio::data_types;
namespace fs = std::filesystem;

/// Counts the operator new calls made during its lifetime, and finds the largest.
class allocation_window {
 public:
  allocation_window() {
    allocations.store(0);
    largest.store(0);
    counting.store(true);
  }
  ~allocation_window() { counting.store(false); }
  std::size_t count() const { return allocations.load(); }
  std::size_t largest_size() const { return largest.load(); }
};

/// The export command's staging record, filled with new values for every particle.
struct export_fields : zyk_test::export_record {
  /// Pseudo-random values (splitmix64), which compress poorly and so fill the buffer soon.
  void fill(std::uint64_t index) {
    std::uint64_t state = index * 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
      std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      return z ^ (z >> 31);
    };
    auto unit = [&next] { return static_cast<float>(next() >> 40) * 0x1.0p-24f; };
    for (float& p : position) p = 20.0f * unit() - 10.0f;
    for (float& c : color) c = unit();
    for (float& v : velocity) v = 16.0f * unit() - 8.0f;
    density = static_cast<double>(next() >> 11) * 0x1.0p-53;
    id = static_cast<std::uint16_t>(index);
  }
};

constexpr std::uintmax_t export_body_offset = 288;

TEST(AllocationCount, TheCounterSeesAnAllocationMadeInItsWindow) {
  static void* volatile kept = nullptr;
  std::size_t seen = 0;
  {
    allocation_window window;
    kept = ::operator new(64);
    seen = window.count();
  }
  ::operator delete(kept);
  EXPECT_EQ(seen, 1u);
}

TEST(AllocationCount, WritingParticlesAfterTheFirstFlushAllocatesNothing) {
  const fs::path path = zyk_test::scratch_dir() / "particles.zyk";
  zykio::zyk_ofstream stream;
  export_fields fields;
  fields.bind_to(stream);
  stream.open(path.string());

  // Write until the first full output buffer has reached the file.
  std::uint64_t written = 0;
  constexpr std::uint64_t warm_up_limit = 1'000'000;
  while (fs::file_size(path) <= export_body_offset && written < warm_up_limit) {
    for (int i = 0; i < 1024; ++i, ++written) {
      fields.fill(written);
      stream.write_next_particle();
    }
  }
  ASSERT_GT(fs::file_size(path), export_body_offset) << "the output buffer never flushed";
  const std::uintmax_t size_after_warm_up = fs::file_size(path);

  // Enough records to fill the buffer several more times.
  constexpr std::uint64_t measured = 200'000;
  std::size_t seen = 0;
  {
    allocation_window window;
    for (std::uint64_t i = 0; i < measured; ++i, ++written) {
      fields.fill(written);
      stream.write_next_particle();
    }
    seen = window.count();
  }
  EXPECT_EQ(seen, 0u);
  EXPECT_GT(fs::file_size(path), size_after_warm_up) << "the measured loop flushed no buffer";

  stream.close();
  const zyk_test::bytes file = zyk_test::read_file(path);
  EXPECT_EQ(zyk_test::read_le64(file, 48), static_cast<std::int64_t>(written));
}

// A table may claim records far larger than the file could hold (2^31 - 1 doubles, 16 GiB):
// the reader opens it and reads to the end without allocating such a record.
TEST(AllocationSize, ATableClaimingHugeRecordsAllocatesNoRecordTheFileCannotHold) {
  const fs::path path = zyk_test::scratch_dir() / "huge.zyk";
  const std::string file = path.string();
  struct claim_case {
    std::int64_t count;
    std::size_t body_bytes;  ///< inflated
    std::string message;     ///< of the read that finds the end; empty when there is none
  } cases[] = {
      {0, 0, ""},
      {1, 3, file + ": body holds 0 records and 3 bytes, header says 1"},
      {-1, 3, file + ": body ends inside a record (3 of 17179869176 bytes)"},
  };
  for (const claim_case& c : cases) {
    SCOPED_TRACE(c.count);
    zyk_test::write_file(path, zyk_test::build_file({{"Huge", data_types::float64, 0x7FFFFFFF, 0}},
                                                    c.count, zyk_test::bytes(c.body_bytes, 1)));
    std::string message;
    std::size_t largest_size = 0;
    {
      allocation_window window;
      zykio::zyk_ifstream in;
      in.open(file, {true});
      EXPECT_EQ(in.record_size(), 17179869176u);
      try {
        EXPECT_EQ(in.read_next_record(), nullptr);
      } catch (const zykio::zyk_read_error& e) {
        message = e.what();
      }
      largest_size = window.largest_size();
    }
    EXPECT_EQ(message, c.message);
    EXPECT_LT(largest_size, std::size_t{1} << 20);
  }
}

}  // namespace
