/*
 * Lets a plug-in's entry points describe the plug-in and add or remove its commands. The
 * constructor and both command methods resolve the object through as_plugin, and the record's
 * address then serves as the owner key in the command table. The two macros stand before the
 * include because the header can only see what is already defined.
 */
#define MNoVersionString
#define MNoPluginEntry
#include <maya/MFnPlugin.h>

#include "objects.h"
#include "registry.h"

namespace {

using zykhost::detail::plugin;

/// The plug-in record an object refers to, or null.
plugin* as_plugin(const MObject& o) {
  const zykhost::detail::object* p = zykhost::detail::access::get(o);
  if (!p || p->what != zykhost::detail::object::kind::plugin) return nullptr;
  // The host made this record and hands it out only to its plug-in's entry points.
  return const_cast<plugin*>(static_cast<const plugin*>(p));
}

}  // namespace

MFnPlugin::MFnPlugin(MObject& object, const char* vendor, const char* version,
                     const char* requiredApiVersion, MStatus* ReturnStatus) {
  plugin* p = as_plugin(object);
  if (!p) {
    zykhost::detail::set_status(ReturnStatus, MStatus::kInvalidParameter);
    return;
  }
  plugin_ = object;
  // The descriptive strings are written only while the record is marked as initializing; a
  // function set made at another time leaves them as they were.
  if (p->initializing) {
    p->vendor = vendor ? vendor : "";
    p->version = version ? version : "";
    p->required_api_version = requiredApiVersion ? requiredApiVersion : "";
  }
  zykhost::detail::set_status(ReturnStatus, MStatus::kSuccess);
}

MFnPlugin::~MFnPlugin() = default;

MStatus MFnPlugin::registerCommand(const MString& commandName, MCreatorFunction creatorFunction,
                                   MCreateSyntaxFunction) {
  const plugin* p = as_plugin(plugin_);
  if (!p) return MStatus::kInvalidParameter;
  return zykhost::detail::add_command(commandName.asChar(), creatorFunction, p);
}

MStatus MFnPlugin::deregisterCommand(const MString& commandName) {
  const plugin* p = as_plugin(plugin_);
  if (!p) return MStatus::kInvalidParameter;
  // The table removes a name only for the record that registered it; for another owner or an
  // unknown name this is kFailure.
  return zykhost::detail::remove_command(commandName.asChar(), p);
}
