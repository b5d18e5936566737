#ifndef ZYKHOST_PLUGIN_MODULE_H
#define ZYKHOST_PLUGIN_MODULE_H

#include <maya/MObject.h>
#include <maya/MStatus.h>

#include <string>

namespace zykhost {

/// A loaded plug-in file, loaded the way the host loads one.
///
/// The constructor opens the file (dlopen, or LoadLibrary on Windows; a bare file name is
/// taken in the current folder, not searched for on the library path), checks that it
/// exports MApiVersion as six decimal digits and finds initializePlugin(MObject) and
/// uninitializePlugin(MObject) (on Windows by their plain names); otherwise it throws
/// host_error naming the file. initialize() and uninitialize() call the entry points with
/// this module's plug-in object. The destructor uninitializes a module still initialized,
/// then closes the file.
class plugin_module {
 public:
  explicit plugin_module(const std::string& path);
  ~plugin_module();
  plugin_module(const plugin_module&) = delete;
  plugin_module& operator=(const plugin_module&) = delete;

  /// Calls initializePlugin and returns its status.
  MStatus initialize();
  /// Calls uninitializePlugin and returns its status.
  MStatus uninitialize();

  const std::string& path() const { return path_; }
  /// The plug-in's MApiVersion text.
  const std::string& api_version() const { return api_version_; }
  /// Vendor, version and required API version given to MFnPlugin during initialize().
  std::string vendor() const;
  std::string version() const;
  std::string required_api_version() const;

 private:
  using entry_point = MStatus (*)(MObject);

  std::string path_;
  void* handle_ = nullptr;
  std::string api_version_;
  entry_point initialize_ = nullptr;
  entry_point uninitialize_ = nullptr;
  MObject plugin_;
  bool initialized_ = false;
};

}  // namespace zykhost

#endif
