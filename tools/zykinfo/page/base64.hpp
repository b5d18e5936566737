// zykinfo: base64 (RFC 4648, with '=' padding, no line breaks), written as it is encoded or
// made at once.
//
// Three bytes make four characters: "Man" (0x4d 0x61 0x6e, bits 010011 010110 000101 101110)
// is "TWFu"; a last group of one byte ends in "==", of two bytes in "=" ("Ma" is "TWE=").
#ifndef ZYKINFO_BASE64_HPP
#define ZYKINFO_BASE64_HPP

#include <cstddef>
#include <ostream>
#include <string>

namespace zykinfo {

/// Writes the base64 text of `size` bytes at `data` to `out`.
void write_base64(std::ostream& out, const unsigned char* data, std::size_t size);

/// The same text, its pieces of 768 KiB encoded side by side on the machine's cores.
std::string base64_text(const unsigned char* data, std::size_t size);

}  // namespace zykinfo

#endif  // ZYKINFO_BASE64_HPP
