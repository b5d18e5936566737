#ifndef ZYK_PLUGIN_ZYK_EXPORTER_HPP
#define ZYK_PLUGIN_ZYK_EXPORTER_HPP

#include <maya/MArgList.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>

/// The ZYKExporter command: writes a particle object's particles to a ZYK file.
///
/// It holds no state; each doIt works only on objects of its own call, and reports every
/// failure as one error line and a failure status. Not undoable.
class zyk_exporter : public MPxCommand {
 public:
  /// The name the command is registered and run under.
  static constexpr const char* command_name = "ZYKExporter";

  zyk_exporter();
  ~zyk_exporter() override;

  /// args: the output file path, then the name of the particle or nParticle object.
  MStatus doIt(const MArgList& args) override;
};

#endif
