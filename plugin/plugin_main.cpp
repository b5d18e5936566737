// The plug-in's entry points: register and deregister the ZYKExporter command.

#include "zyk_exporter.hpp"

#include <maya/MFnPlugin.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

/// The creator handed to the host: one new command object, owned by the host from then on.
void* create_new_zyk_exporter() {
  return new zyk_exporter();
}

PLUGIN_EXPORT MStatus initializePlugin(MObject obj) {
  MFnPlugin plugin(obj, "Kelvrin Software", "1.0", "1.0");
  MStatus status =
      plugin.registerCommand(zyk_exporter::command_name, create_new_zyk_exporter, NULL);
  if (!status) status.perror(MString("Register ") + zyk_exporter::command_name);
  return status;
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj) {
  MFnPlugin plugin(obj);
  MStatus status = plugin.deregisterCommand(zyk_exporter::command_name);
  if (!status) status.perror(MString("Deregister ") + zyk_exporter::command_name);
  return status;
}
