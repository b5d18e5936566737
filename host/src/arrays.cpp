#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MVectorArray.h>

#include <new>

namespace {

/// Resizes values; kInsufficientMemory (values unchanged) when that cannot be allocated.
template <typename Vector>
MStatus resize(Vector& values, unsigned int length) {
  try {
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
