// zykconvert: a loop over 0..n-1 run on TBB's threads whose error is the one a loop in order
// would have met first.
// Includes TBB: only the VDB reader's files include this header.
#ifndef ZYKCONVERT_VDB_PARALLEL_EACH_HPP
#define ZYKCONVERT_VDB_PARALLEL_EACH_HPP

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstddef>
#include <exception>
#include <vector>

namespace zykconvert {
namespace vdb {

/// Runs body(i) for every i in [0, n), in parallel (as many threads as TBB is allowed).
/// When some fail, rethrows the error of the lowest i that failed, so that the message does
/// not depend on the threads' timing.
template <class Body>
void parallel_each(std::size_t n, const Body& body) {
  std::vector<std::exception_ptr> errors(n);
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n),
                    [&](const tbb::blocked_range<std::size_t>& range) {
                      for (std::size_t i = range.begin(); i != range.end(); ++i) {
                        try {
                          body(i);
                        } catch (...) {
                          errors[i] = std::current_exception();
                        }
                      }
                    });
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_PARALLEL_EACH_HPP
