#ifndef MAYA_MGLOBAL_H
#define MAYA_MGLOBAL_H

#include <maya/MString.h>
#include <maya/MTypes.h>

/// The host's console.
class MGlobal {
 public:
  /// Shows one error line: "Error: <theError>" on standard error.
  static void displayError(const MString& theError);
  /// Shows one warning line: "Warning: <theWarning>" on standard error.
  static void displayWarning(const MString& theWarning);
  /// Shows one line on standard output, as it is.
  static void displayInfo(const MString& theMessage);

 private:
  MGlobal() = delete;
};

#endif
