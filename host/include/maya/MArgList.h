#ifndef MAYA_MARGLIST_H
#define MAYA_MARGLIST_H

#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypes.h>

#include <vector>

/// The arguments of one command invocation, in order.
class MArgList {
 public:
  MArgList();
  MArgList(const MArgList& other);
  ~MArgList();
  MArgList& operator=(const MArgList& other);

  unsigned int length(MStatus* ReturnStatus = NULL) const;
  /// Argument index as text; the empty text and kInvalidParameter past the end.
  MString asString(unsigned int index, MStatus* ReturnStatus = NULL) const;
  /// Appends one argument.
  MArgList& addArg(const MString& arg);

 private:
  std::vector<MString> args_;
};

#endif
