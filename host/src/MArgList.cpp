/*
 * Keeps a command's arguments as a list of strings: addArg appends in call order and asString
 * reads them back by zero-based position.
 */
#include "objects.h"

#include <maya/MArgList.h>

MArgList::MArgList() = default;
MArgList::MArgList(const MArgList& other) = default;
MArgList::~MArgList() = default;
MArgList& MArgList::operator=(const MArgList& other) = default;

unsigned int MArgList::length(MStatus* ReturnStatus) const {
  zykhost::detail::set_status(ReturnStatus, MStatus::kSuccess);
  return static_cast<unsigned int>(args_.size());
}

MString MArgList::asString(unsigned int index, MStatus* ReturnStatus) const {
  // With two arguments, index 2 is already out of range and gives an empty string with
  // kInvalidParameter.
  if (index >= args_.size()) {
    zykhost::detail::set_status(ReturnStatus, MStatus::kInvalidParameter);
    return MString();
  }
  zykhost::detail::set_status(ReturnStatus, MStatus::kSuccess);
  return args_[index];
}

MArgList& MArgList::addArg(const MString& arg) {
  args_.push_back(arg);
  return *this;
}
