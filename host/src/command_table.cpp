/*
 * Maps command names to creator functions and runs commands by name. add_command fills the table,
 * run_command creates a fresh command object for each call, and the remove functions take out only
 * entries of the given owner. A name is unique across all owners.
 */
#include "registry.h"

#include <zykhost/command_table.h>
#include <zykhost/host_error.h>

#include <maya/MArgList.h>
#include <maya/MPxCommand.h>

#include <map>
#include <memory>

namespace zykhost {
namespace {

struct command {
  MCreatorFunction creator;
  // Compared by address and never followed here. Entries should go before their record is freed,
  // or a later record at the same address would pass for the owner.
  const detail::plugin* owner;
};

std::map<std::string, command>& table() {
  static std::map<std::string, command> commands;
  return commands;
}

}  // namespace

MCreatorFunction find_command(const std::string& name) {
  auto it = table().find(name);
  return it == table().end() ? nullptr : it->second.creator;
}

std::vector<std::string> command_names() {
  std::vector<std::string> names;
  for (const auto& entry : table()) names.push_back(entry.first);
  return names;
}

MStatus run_command(const std::string& name, const std::vector<std::string>& args) {
  MCreatorFunction creator = find_command(name);
  // A missing command or a null creation throws host_error, while the command's own failure comes
  // back as the returned status.
  if (!creator) throw host_error("no command named \"" + name + "\" is registered");
  MArgList list;
  for (const std::string& arg : args) list.addArg(MString(arg.c_str()));
  std::unique_ptr<MPxCommand> cmd(static_cast<MPxCommand*>(creator()));
  if (!cmd) throw host_error("the creator of command \"" + name + "\" returned null");
  return cmd->doIt(list);
}

namespace detail {

MStatus add_command(const std::string& name, MCreatorFunction creator, const plugin* owner) {
  if (!creator || name.empty()) return MStatus::kInvalidParameter;
  // emplace does not overwrite, so a duplicate name fails and the first creator stays.
  if (!table().emplace(name, command{creator, owner}).second) return MStatus::kFailure;
  return MStatus::kSuccess;
}

MStatus remove_command(const std::string& name, const plugin* owner) {
  auto it = table().find(name);
  if (it == table().end() || it->second.owner != owner) return MStatus::kFailure;
  table().erase(it);
  return MStatus::kSuccess;
}

void remove_commands_of(const plugin* owner) {
  for (auto it = table().begin(); it != table().end();) {
    // erase invalidates the iterator it is given, so the loop goes on from the one it returns.
    it = it->second.owner == owner ? table().erase(it) : std::next(it);
  }
}

}  // namespace detail
}  // namespace zykhost
