// Tools' temporary output files, held so that a tool stopped by SIGINT or SIGTERM removes
// them before it ends, as a failed write does.
#ifndef ZYKTOOLS_HELD_TEMPORARIES_HPP
#define ZYKTOOLS_HELD_TEMPORARIES_HPP

#include <functional>
#include <string>

namespace zyktools {

/// Calls `create`, which makes a temporary file and returns its path, and holds that path
/// until release_temporary. A stop cannot fall between the two: it waits for the hold.
std::string hold_new_temporary(const std::function<std::string()>& create);

/// Forgets `path`: it was renamed into place or removed.
void release_temporary(const std::string& path);

/// For a tool's main, once, before it starts any thread. From then on SIGINT and SIGTERM
/// remove every temporary file held and end the process with status 128 + the signal, and
/// SIGXFSZ is ignored, so that writing past a file size limit fails as a write error
/// ("File too large") that the tool reports. On Windows, Ctrl+C and Ctrl+Break remove them
/// and end the process with 130.
void remove_temporaries_on_signal();

}  // namespace zyktools

#endif  // ZYKTOOLS_HELD_TEMPORARIES_HPP
