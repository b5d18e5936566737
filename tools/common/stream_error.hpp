// Tools' write errors: the system's reason for a stream that failed.
#ifndef ZYKTOOLS_STREAM_ERROR_HPP
#define ZYKTOOLS_STREAM_ERROR_HPP

#include <string>

namespace zyktools {

/// What errno says of the last failure ("No space left on device", "File too large"), or
/// "the stream failed" when errno holds nothing. Set errno to 0 before the operations whose
/// failure this explains, so that an older failure is not taken for theirs.
std::string stream_error_reason();

}  // namespace zyktools

#endif  // ZYKTOOLS_STREAM_ERROR_HPP
