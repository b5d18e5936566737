/*
 * Passes error, warning and info messages to show under the matching console kind, which prints
 * each one and logs it.
 */
#include "registry.h"

#include <maya/MGlobal.h>

void MGlobal::displayError(const MString& theError) {
  zykhost::detail::show(zykhost::console_kind::error, theError.asChar());
}

void MGlobal::displayWarning(const MString& theWarning) {
  zykhost::detail::show(zykhost::console_kind::warning, theWarning.asChar());
}

void MGlobal::displayInfo(const MString& theMessage) {
  zykhost::detail::show(zykhost::console_kind::info, theMessage.asChar());
}
