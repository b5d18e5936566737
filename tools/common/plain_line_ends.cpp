/*
 * Sets the mode on the C runtime's descriptors behind both streams; other platforms compile an
 * empty function.
 */
#include "plain_line_ends.hpp"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

namespace zyktools {

void use_plain_line_ends() {
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

}  // namespace zyktools
