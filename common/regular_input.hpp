// The one kind of file a tool reads: a regular file. Opening a FIFO or a device to read it
// can block with no end, so an input is looked at (stat, which never blocks) before it is
// opened.
#ifndef ZYKCOMMON_REGULAR_INPUT_HPP
#define ZYKCOMMON_REGULAR_INPUT_HPP

#include <string>

namespace zykcommon {

/// True when `path` exists (its symlinks followed) and is not a regular file: a FIFO, a
/// device, a socket or a folder. False for a regular file and for a path that does not exist.
bool exists_but_not_regular(const std::string& path);

/// Throws std::runtime_error "PATH: not a regular file" when exists_but_not_regular(path).
/// A path that does not exist is left to the reader, whose message says so.
void require_regular_input(const std::string& path);

}  // namespace zykcommon

#endif  // ZYKCOMMON_REGULAR_INPUT_HPP
