#include "read_context.hpp"

namespace zykconvert {
namespace vdb {

namespace {

// A plain pointer, constant-initialized: safe to read from operator new on any thread.
thread_local read_context* current = nullptr;

}  // namespace

read_context* current_read() noexcept {
  return current;
}

working_for::working_for(read_context* read) noexcept : previous(current) {
  current = read;
}

working_for::~working_for() {
  current = previous;
}

}  // namespace vdb
}  // namespace zykconvert
