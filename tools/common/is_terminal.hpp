// Tools' one test for a terminal: where a progress line belongs and where it does not.
#ifndef ZYKTOOLS_IS_TERMINAL_HPP
#define ZYKTOOLS_IS_TERMINAL_HPP

#include <cstdio>

namespace zyktools {

/// True when `stream` (stderr, stdout) is a terminal.
bool is_terminal(std::FILE* stream);

}  // namespace zyktools

#endif  // ZYKTOOLS_IS_TERMINAL_HPP
