#include "zyk_exporter.hpp"

#include <maya/MGlobal.h>
#include <maya/MString.h>

#include <exception>

#include "export_steps.hpp"

zyk_exporter::zyk_exporter() = default;
zyk_exporter::~zyk_exporter() = default;

// The road of one export: read the arguments, find the object, gather its
// arrays, write the file. The first three steps show their own error line; the
// writer's errors arrive as exceptions, after the unwinding has completed and
// closed any open file.
MStatus zyk_exporter::doIt(const MArgList& args) {
  try {
    export_arguments arguments;
    if (!read_arguments(args, arguments)) return MStatus(MStatus::kFailure);

    MObject located;
    if (!find_particle_object(arguments.object_name, located)) return MStatus(MStatus::kFailure);

    particle_arrays arrays;
    if (!gather_particles(located, arrays)) return MStatus(MStatus::kFailure);

    write_particles(arguments.output_path, arrays);
    return MStatus(MStatus::kSuccess);
  } catch (const std::exception& e) {
    MGlobal::displayError(MString(e.what()));
    return MStatus(MStatus::kFailure);
  }
}
