// A node's array attributes read back as plain arrays, through its plug's data object.
#ifndef HOST_TESTS_NODE_ARRAYS_HPP
#define HOST_TESTS_NODE_ARRAYS_HPP

#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MObject.h>
#include <maya/MVectorArray.h>

namespace zyk_test {

// The array held by the node's attribute, copied out through the function set Data.
template <class Array, class Data>
Array array_attribute(MObject node, const char* attribute) {
  MObject data;
  MFnDependencyNode(node).findPlug(attribute).getValue(data);
  Array values;
  Data(data).copyTo(values);
  return values;
}

inline MVectorArray vectors(MObject node, const char* attribute) {
  return array_attribute<MVectorArray, MFnVectorArrayData>(node, attribute);
}

inline MDoubleArray doubles(MObject node, const char* attribute) {
  return array_attribute<MDoubleArray, MFnDoubleArrayData>(node, attribute);
}

}  // namespace zyk_test

#endif  // HOST_TESTS_NODE_ARRAYS_HPP
