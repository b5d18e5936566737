// A plug-in whose MApiVersion is not six decimal digits: the host must refuse it.

#define MNoVersionString
#include <maya/MFnPlugin.h>

extern "C" {
PLUGIN_EXPORT char MApiVersion[] = "2012";
}

PLUGIN_EXPORT MStatus initializePlugin(MObject) {
  return MStatus::kSuccess;
}
PLUGIN_EXPORT MStatus uninitializePlugin(MObject) {
  return MStatus::kSuccess;
}
