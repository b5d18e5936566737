// zykconvert: what belongs to one VDB read (its memory bound, OpenVDB's lines), and which
// read a thread works for.
//
// Frames of a sequence are read at once, so nothing here is the process's: each read owns a
// read_context, and a thread sees it only while a working_for on that thread says so (the
// reading thread around OpenVDB's read, and each TBB task the checked read runs for it). The
// two process-wide pieces that consult current_read() are a program's choice, not the
// library's: the allocation hook (bounded_operator_new.cpp) and the std::cerr buffer of
// route_openvdb_log(). Where they are missing, a read is unbounded and OpenVDB's lines go to
// standard error as OpenVDB writes them.
#ifndef ZYKCONVERT_VDB_READ_CONTEXT_HPP
#define ZYKCONVERT_VDB_READ_CONTEXT_HPP

#include <cstdint>

#include "allocation_limit.hpp"
#include "captured_log.hpp"

namespace zykconvert {
namespace vdb {

struct read_context {
  explicit read_context(std::uint64_t memory_bytes) : memory(memory_bytes) {}
  allocation_limit memory;
  captured_log log;
};

/// The read this thread works for now, or null.
read_context* current_read() noexcept;

/// While alive, this thread works for `read` (null: for none); then for the one before.
class working_for {
 public:
  explicit working_for(read_context* read) noexcept;
  ~working_for();
  working_for(const working_for&) = delete;
  working_for& operator=(const working_for&) = delete;

 private:
  read_context* previous;
};

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_READ_CONTEXT_HPP
