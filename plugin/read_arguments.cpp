/*
 * Hands the command's first two arguments on as strings; with fewer than two it shows the usage
 * line and returns false before it writes to arguments.
 */
#include "export_steps.hpp"

#include <maya/MGlobal.h>

namespace {

const char* const usage_message =
    "ZYK Exporter takes two string arguments. Argument one is the path to the .zyk output file. "
    "Agument two is the name of the Particle or NParticle source object.";

}  // namespace

bool read_arguments(const MArgList& args, export_arguments& arguments) {
  if (args.length() < 2) {
    MGlobal::displayError(usage_message);
    return false;
  }
  arguments.output_path = args.asString(0);
  arguments.object_name = args.asString(1);
  return true;
}
