#ifndef ZYKHOST_SRC_REGISTRY_H
#define ZYKHOST_SRC_REGISTRY_H

// The host's process-wide state: the command table and the console log.

#include <zykhost/console.h>

#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <cstddef>
#include <memory>
#include <string>

namespace zykhost {
namespace detail {

struct plugin;
struct node;

/// The world node of the scene the host API shows.
std::shared_ptr<const node> current_world();

/// kFailure when the name is taken.
MStatus add_command(const std::string& name, MCreatorFunction creator, const plugin* owner);
/// kFailure when owner registered no command of that name.
MStatus remove_command(const std::string& name, const plugin* owner);
/// Removes every command owner registered (before its file is closed).
void remove_commands_of(const plugin* owner);

/// Called before array storage for more elements than capacity is allocated: throws
/// std::bad_alloc when an array_allocation_limit has no allocation left.
void before_array_allocation(std::size_t elements, std::size_t capacity);

/// Records a console line and prints it.
void show(console_kind kind, const std::string& text);

}  // namespace detail
}  // namespace zykhost

#endif
