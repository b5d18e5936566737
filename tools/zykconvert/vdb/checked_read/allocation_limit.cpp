#include "allocation_limit.hpp"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace zykconvert {
namespace vdb {

namespace {

// Relaxed counters: the limit is a bound against damaged files, not an exact account.
std::atomic<bool> armed{false};
std::atomic<bool> refused{false};
std::atomic<std::int64_t> in_use{0};
std::int64_t allowed = 0;

constexpr std::uint64_t fixed_allowance = std::uint64_t{64} << 20;
constexpr std::uint64_t inflation = 1100;

void* allocate(std::size_t size) {
  if (size == 0) size = 1;
  const bool counted = armed.load(std::memory_order_relaxed);
  if (counted && (size > std::uint64_t(allowed) ||
                  in_use.load(std::memory_order_relaxed) + std::int64_t(size) > allowed)) {
    refused.store(true, std::memory_order_relaxed);
    throw std::bad_alloc();
  }
  void* p = std::malloc(size);
  if (p == nullptr) throw std::bad_alloc();
  if (counted) in_use.fetch_add(std::int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
  return p;
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  if (armed.load(std::memory_order_relaxed)) {
    in_use.fetch_sub(std::int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
  }
  std::free(p);
}

}  // namespace

std::uint64_t memory_for_file(std::uint64_t file_bytes) {
  const std::uint64_t most = std::uint64_t{1} << 50;
  if (file_bytes > (most - fixed_allowance) / inflation) return most;
  return fixed_allowance + file_bytes * inflation;
}

allocation_limit::allocation_limit(std::uint64_t bytes) {
  allowed = static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, std::uint64_t{1} << 62));
  in_use.store(0, std::memory_order_relaxed);
  refused.store(false, std::memory_order_relaxed);
  armed.store(true, std::memory_order_seq_cst);
}

allocation_limit::~allocation_limit() {
  armed.store(false, std::memory_order_seq_cst);
}

bool allocation_limit::reached() const {
  return refused.load(std::memory_order_relaxed);
}

}  // namespace vdb
}  // namespace zykconvert

// This program's allocation functions: malloc and free, counted while a limit is armed.
// Every ordinary form is replaced, so that new and delete always meet the same allocator
// (the aligned forms stay the library's, which pairs them itself).
void* operator new(std::size_t size) {
  return zykconvert::vdb::allocate(size);
}
void* operator new[](std::size_t size) {
  return zykconvert::vdb::allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return zykconvert::vdb::allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
void operator delete(void* p) noexcept {
  zykconvert::vdb::release(p);
}
void operator delete[](void* p) noexcept {
  zykconvert::vdb::release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  zykconvert::vdb::release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  zykconvert::vdb::release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  zykconvert::vdb::release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  zykconvert::vdb::release(p);
}
