#ifndef MAYA_MDGCONTEXT_H
#define MAYA_MDGCONTEXT_H

#include <maya/MTypes.h>

/// The time at which attributes are evaluated. The stand-in knows only the current time.
class MDGContext {
 public:
  /// The normal context: the current time.
  static MDGContext fsNormal;
};

#endif
