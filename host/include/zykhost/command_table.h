#ifndef ZYKHOST_COMMAND_TABLE_H
#define ZYKHOST_COMMAND_TABLE_H

#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <string>
#include <vector>

namespace zykhost {

/// The creator registered under name, or null.
MCreatorFunction find_command(const std::string& name);
/// The registered command names, sorted.
std::vector<std::string> command_names();
/// Runs one invocation the way the host does: makes a command object with the creator,
/// calls doIt with args, deletes the object. Throws host_error when no command has that
/// name; exceptions leaving doIt pass through (the object is deleted first).
MStatus run_command(const std::string& name, const std::vector<std::string>& args);

}  // namespace zykhost

#endif
