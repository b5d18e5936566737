#ifndef MAYA_MSTATUS_H
#define MAYA_MSTATUS_H

#include <maya/MTypes.h>

class MString;

/// The outcome of a host call: a status code, success or one kind of failure.
class MStatus {
 public:
  enum MStatusCode {
    kSuccess = 0,
    kFailure = 1,
    kInsufficientMemory = 2,
    kInvalidParameter = 3,
    kLicenseFailure = 4,
    kUnknownParameter = 5,
    kNotImplemented = 6,
    kNotFound = 7,
    kEndOfFile = 8,
  };

  /// Success.
  MStatus();
  MStatus(MStatusCode code);

  bool operator==(MStatusCode code) const;
  bool operator!=(MStatusCode code) const;
  /// True on every code but kSuccess.
  bool error() const;
  MStatusCode statusCode() const;
  /// A short description of the code.
  MString errorString() const;
  /// Prints "prefix: <errorString>" to standard error.
  void perror(const char* prefix) const;
  void perror(const MString& prefix) const;
  /// True exactly on success.
  operator bool() const;

 private:
  MStatusCode code_;
};

#endif
