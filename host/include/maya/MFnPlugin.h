#ifndef MAYA_MFNPLUGIN_H
#define MAYA_MFNPLUGIN_H

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypes.h>

/// Registers a plug-in's commands with the host. A function set: not copyable.
class MFnPlugin {
 public:
  /// Attaches to the plug-in object the host hands to initializePlugin/uninitializePlugin.
  MFnPlugin(MObject& object, const char* vendor = "Unknown", const char* version = "Unknown",
            const char* requiredApiVersion = "Any", MStatus* ReturnStatus = 0L);
  ~MFnPlugin();
  MFnPlugin(const MFnPlugin&) = delete;
  MFnPlugin& operator=(const MFnPlugin&) = delete;

  /// kFailure when the name is already registered.
  MStatus registerCommand(const MString& commandName, MCreatorFunction creatorFunction,
                          MCreateSyntaxFunction createSyntaxFunction = NULL);
  /// kFailure when this plug-in has no command of that name.
  MStatus deregisterCommand(const MString& commandName);

 private:
  MObject plugin_;
};

// The version text the host reads from a loaded plug-in: the decimal text of MAYA_API_VERSION.
// A plug-in of several files defines MNoVersionString (and on Windows MNoPluginEntry) before
// including this header in all but one of them.
#ifndef MNoVersionString
#define MFNPLUGIN_TEXT2(x) #x
#define MFNPLUGIN_TEXT(x) MFNPLUGIN_TEXT2(x)
extern "C" {
PLUGIN_EXPORT char MApiVersion[] = MFNPLUGIN_TEXT(MAYA_API_VERSION);
}
#undef MFNPLUGIN_TEXT
#undef MFNPLUGIN_TEXT2
#endif

#if defined(_WIN32)
#include <windows.h>

// On Windows the host finds the entry points by their plain names. GCC names the C++
// functions so directly; Microsoft's linker is given /export:initializePlugin and
// /export:uninitializePlugin by the build.
#if defined(__GNUC__)
MStatus initializePlugin(MObject obj) __asm__("initializePlugin");
MStatus uninitializePlugin(MObject obj) __asm__("uninitializePlugin");
#endif

/// The plug-in library's module instance handle, recorded when the library is loaded.
extern HINSTANCE MhInstPlugin;

#ifndef MNoPluginEntry
HINSTANCE MhInstPlugin = NULL;

/// The library's load-time entry routine: records the module handle, nothing more.
extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD, LPVOID) {
  MhInstPlugin = hinstDLL;
  return TRUE;
}
#endif
#endif

#endif
