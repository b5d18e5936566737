#ifndef ZYKHOST_ARRAY_ALLOCATION_LIMIT_H
#define ZYKHOST_ARRAY_ALLOCATION_LIMIT_H

namespace zykhost {

/// Lets memory run short for the host's arrays, as it does in a large scene: while the
/// limit lives, the host allocates array storage the given number of times more, then
/// fails every allocation the way it fails for want of memory. Array storage is what
/// setLength of MVectorArray, MDoubleArray and MIntArray, copyTo of array data and the
/// fills of MFnParticleSystem allocate (setLength and copyTo then leave the array as it
/// was and return kInsufficientMemory; a fill throws std::bad_alloc). Limits do not nest.
class array_allocation_limit {
 public:
  explicit array_allocation_limit(unsigned int allocations);
  ~array_allocation_limit();
  array_allocation_limit(const array_allocation_limit&) = delete;
  array_allocation_limit& operator=(const array_allocation_limit&) = delete;
};

}  // namespace zykhost

#endif
