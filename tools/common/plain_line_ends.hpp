// Tools' standard output and error write "\n" as it is on every system, so that scripts
// read the Windows build's output as they read the Linux build's.
#ifndef ZYKTOOLS_PLAIN_LINE_ENDS_HPP
#define ZYKTOOLS_PLAIN_LINE_ENDS_HPP

namespace zyktools {

/// On Windows, puts stdout and stderr in binary mode (no "\r\n"); elsewhere does nothing.
/// Called first in main, before anything is written.
void use_plain_line_ends();

}  // namespace zyktools

#endif  // ZYKTOOLS_PLAIN_LINE_ENDS_HPP
