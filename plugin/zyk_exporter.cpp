#include "zyk_exporter.hpp"

#include <maya/MGlobal.h>
#include <maya/MString.h>

#include <exception>

namespace {

const char* const usage_message =
    "ZYK Exporter takes two string arguments. Argument one is the path to the .zyk output "
    "file. Agument two is the name of the Particle or NParticle source object.";

}  // namespace

zyk_exporter::zyk_exporter() = default;
zyk_exporter::~zyk_exporter() = default;

MStatus zyk_exporter::doIt(const MArgList& args) {
  try {
    if (args.length() < 2) {
      MGlobal::displayError(MString(usage_message));
      return MStatus(MStatus::kFailure);
    }
    const MString output_path = args.asString(0);
    const MString object_name = args.asString(1);
    // Next steps, each in its own source file: find the object, gather its arrays, write
    // the file.
    static_cast<void>(output_path);
    static_cast<void>(object_name);
    return MStatus(MStatus::kSuccess);
  } catch (const std::exception& e) {
    MGlobal::displayError(MString(e.what()));
    return MStatus(MStatus::kFailure);
  }
}
