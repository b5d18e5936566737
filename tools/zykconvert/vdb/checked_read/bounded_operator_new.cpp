// zykconvert: the allocation hook that holds each VDB read to its allocation_limit.
//
// Replacing operator new changes the whole process, so this file is not part of the VDB
// library: a program links it (CMake's zykconvert_vdb_memory_bound) to bound its reads, as
// zykconvert and the VDB reader's fuzzer do. A thread that works for no read allocates as
// with the standard operator new; one that works for a read (see read_context.hpp) is
// refused, with std::bad_alloc, what would take the read past its limit, and its bytes are
// counted with glibc's malloc_usable_size.
#include <malloc.h>

#include <cstdlib>
#include <new>

#include "read_context.hpp"

namespace {

using zykconvert::vdb::current_read;
using zykconvert::vdb::read_context;

void* allocate(std::size_t size) {
  if (size == 0) size = 1;
  read_context* read = current_read();
  if (read != nullptr && !read->memory.admits(size)) throw std::bad_alloc();
  void* p = std::malloc(size);
  if (p == nullptr) throw std::bad_alloc();
  if (read != nullptr) read->memory.taken(malloc_usable_size(p));
  return p;
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  if (read_context* read = current_read()) read->memory.given_back(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

// Every ordinary form is replaced, so that new and delete always meet the same allocator
// (the aligned forms stay the standard library's, which pairs them itself).
void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  release(p);
}
