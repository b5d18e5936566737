/*
 * Wraps one status code and offers it as tests, text and console output. A default-constructed
 * status means success. errorString and perror share the wording in description, and perror sends
 * its line to the console under the status kind.
 */
#include "registry.h"

#include <maya/MStatus.h>
#include <maya/MString.h>

#include <string>

namespace {

const char* description(MStatus::MStatusCode code) {
  // Having no default label lets a compiler that checks switches report an enumerator without a
  // case; a value outside the list falls through to the final return.
  switch (code) {
    case MStatus::kSuccess:
      return "Success";
    case MStatus::kFailure:
      return "Operation failed";
    case MStatus::kInsufficientMemory:
      return "Insufficient memory";
    case MStatus::kInvalidParameter:
      return "Invalid parameter";
    case MStatus::kLicenseFailure:
      return "License failure";
    case MStatus::kUnknownParameter:
      return "Unknown parameter";
    case MStatus::kNotImplemented:
      return "Not implemented";
    case MStatus::kNotFound:
      return "Not found";
    case MStatus::kEndOfFile:
      return "End of file";
  }
  return "Unknown status";
}

}  // namespace

MStatus::MStatus() : code_(kSuccess) {}
MStatus::MStatus(MStatusCode code) : code_(code) {}

bool MStatus::operator==(MStatusCode code) const {
  return code_ == code;
}
bool MStatus::operator!=(MStatusCode code) const {
  return code_ != code;
}
bool MStatus::error() const {
  return code_ != kSuccess;
}
MStatus::MStatusCode MStatus::statusCode() const {
  return code_;
}
MString MStatus::errorString() const {
  return MString(description(code_));
}

void MStatus::perror(const char* prefix) const {
  // perror("load") on kNotFound shows "load: Not found"; a null prefix leaves ": Not found".
  zykhost::detail::show(zykhost::console_kind::status,
                        std::string(prefix ? prefix : "") + ": " + description(code_));
}

void MStatus::perror(const MString& prefix) const {
  perror(prefix.asChar());
}

MStatus::operator bool() const {
  // True means success, the reverse of error() and of the C habit of returning zero for success.
  return code_ == kSuccess;
}
