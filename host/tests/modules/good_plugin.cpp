// A plug-in for the loader's tests. Its command "zykhostTest" shows its arguments and the
// scene's particle nodes as info lines, or fails when its first argument is "fail". On
// Windows, with the first argument "module", it says whether MFnPlugin.h's entry routine
// recorded this library's module handle.

#include <maya/MArgList.h>
#include <maya/MFnParticleSystem.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MPxCommand.h>
#include <maya/MString.h>

#include <string>

namespace {

class test_command : public MPxCommand {
 public:
  MStatus doIt(const MArgList& args) override {
    if (args.length() > 0 && std::string(args.asString(0).asChar()) == "fail") {
      MGlobal::displayError("asked to fail");
      return MStatus::kFailure;
    }
#if defined(_WIN32)
    if (args.length() > 0 && std::string(args.asString(0).asChar()) == "module") {
      HMODULE self = nullptr;
      GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&MhInstPlugin), &self);
      MGlobal::displayInfo(self != nullptr && MhInstPlugin == self ? "module handle recorded"
                                                                   : "module handle not recorded");
      return MStatus::kSuccess;
    }
#endif
    MString shown("args: ");
    for (unsigned int i = 0; i < args.length(); ++i) shown += args.asString(i) + "|";
    MGlobal::displayInfo(shown);
    for (MItDag it(MItDag::kDepthFirst, MFn::kParticle); !it.isDone(); it.next()) {
      MObject node = it.currentItem();
      MFnParticleSystem particles(node);
      MGlobal::displayInfo(it.fullPathName() + " " + std::to_string(node.apiType()).c_str() +
                           " count " + std::to_string(particles.count()).c_str());
    }
    return MStatus::kSuccess;
  }
};

void* create() {
  return new test_command();
}

}  // namespace

PLUGIN_EXPORT MStatus initializePlugin(MObject obj) {
  MFnPlugin plugin(obj, "Test Vendor", "2.5", "Any");
  return plugin.registerCommand("zykhostTest", create);
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj) {
  MFnPlugin plugin(obj);
  return plugin.deregisterCommand("zykhostTest");
}
