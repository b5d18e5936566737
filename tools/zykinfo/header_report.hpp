// zykinfo FILE: what the header and channel table say, without inflating the body.
#ifndef ZYKINFO_HEADER_REPORT_HPP
#define ZYKINFO_HEADER_REPORT_HPP

#include <zykio/zyk_ifstream.hpp>

#include <ostream>

namespace zykinfo {

/// Prints the file's name, size, version, particle count, record size, the compressed body
/// against count * record size, and the channel table (name, type, arity, offset). Names are
/// shown with their control characters escaped. The count of an unclosed file is "unknown",
/// with a pointer to --unclosed unless `unclosed_allowed`.
void print_header(std::ostream& out, const zykio::zyk_ifstream& in, bool unclosed_allowed);

/// The channel table alone, as print_header prints it (nothing for no channel).
void print_channel_table(std::ostream& out, const zykio::zyk_layout& layout);

/// True when both tables hold the same channels (name, type, arity, offset) in one order.
bool same_channel_table(const zykio::zyk_layout& a, const zykio::zyk_layout& b);

}  // namespace zykinfo

#endif  // ZYKINFO_HEADER_REPORT_HPP
