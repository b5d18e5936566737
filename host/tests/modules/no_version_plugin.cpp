// A plug-in without MApiVersion: the host must refuse it.

#define MNoVersionString
#include <maya/MFnPlugin.h>

PLUGIN_EXPORT MStatus initializePlugin(MObject) {
  return MStatus::kSuccess;
}
PLUGIN_EXPORT MStatus uninitializePlugin(MObject) {
  return MStatus::kSuccess;
}
