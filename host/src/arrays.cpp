/*
 * Resizes the API arrays and can make their allocations fail on demand. Creating an
 * array_allocation_limit sets a budget that before_array_allocation spends and, once it is used
 * up, answers with std::bad_alloc; resize turns that into a status.
 */
#include "registry.h"

#include <zykhost/array_allocation_limit.h>

#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MVectorArray.h>

#include <new>
#include <optional>

namespace zykhost {
namespace {

/// The allocations an array_allocation_limit still allows; none set, no limit.
std::optional<unsigned int>& allocations_left() {
  static std::optional<unsigned int> left;
  return left;
}

}  // namespace

array_allocation_limit::array_allocation_limit(unsigned int allocations) {
  allocations_left() = allocations;
}

array_allocation_limit::~array_allocation_limit() {
  // Lifts the limit altogether instead of bringing back an earlier one, so limits do not nest.
  allocations_left().reset();
}

namespace detail {

void before_array_allocation(std::size_t elements, std::size_t capacity) {
  std::optional<unsigned int>& left = allocations_left();
  // Only growth beyond the capacity costs anything. With a limit of 1, growing an empty array to 8
  // uses it up, shrinking to 4 is free, and a later growth past the capacity throws.
  if (!left || elements <= capacity) return;
  if (*left == 0) throw std::bad_alloc();
  --*left;
}

}  // namespace detail
}  // namespace zykhost

namespace {

/// Resizes values; kInsufficientMemory (values unchanged) when that cannot be allocated.
template <typename Vector>
MStatus resize(Vector& values, unsigned int length) {
  try {
    zykhost::detail::before_array_allocation(length, values.capacity());
    values.resize(length);
  } catch (const std::bad_alloc&) {
    return MStatus::kInsufficientMemory;
  }
  return MStatus::kSuccess;
}

}  // namespace

MStatus MVectorArray::setLength(unsigned int length) {
  return resize(values_, length);
}

MStatus MDoubleArray::setLength(unsigned int length) {
  return resize(values_, length);
}

MStatus MIntArray::setLength(unsigned int length) {
  return resize(values_, length);
}
