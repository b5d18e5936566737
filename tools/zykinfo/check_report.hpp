// zykinfo --check: reads a whole file, which checks all that the reader checks (the
// records, the end of the body, the count), and says what the file held.
#ifndef ZYKINFO_CHECK_REPORT_HPP
#define ZYKINFO_CHECK_REPORT_HPP

#include <zykio/zyk_ifstream.hpp>

#include <ostream>

#include "record_progress.hpp"

namespace zykinfo {

/// Reads every record left in `in`, in batches of about 4 MiB, with a progress line
/// "checking" as `policy` allows, blanked before it returns or throws. Throws the reader's
/// error.
void read_every_record(zykio::zyk_ifstream& in, const progress_policy& policy);

/// Reads every record left, then prints one line: "<file>: ok (N particles)", with
/// ", file was not closed" for an unclosed file that ended well, or "N particles recovered
/// from an unterminated stream (file was not closed)". Throws the reader's error.
void print_check(std::ostream& out, zykio::zyk_ifstream& in, const progress_policy& policy);

}  // namespace zykinfo

#endif  // ZYKINFO_CHECK_REPORT_HPP
