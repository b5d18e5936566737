/*
 * Refuses an output path before a picture or page replaces what is there: first when it is one of
 * the inputs, then when the existing file begins with the ZYK magic bytes.
 */
#include "output_check.hpp"

#include <zykio/zyk_format.hpp>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "tools/common/replacing_file.hpp"

namespace zykinfo {
namespace {

bool starts_with_zyk_magic(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char bytes[zykio::zyk_format::magic_length] = {};
  // A missing, unreadable or shorter file fails this read and counts as not ZYK, so a new output
  // path passes.
  if (!in.read(bytes, sizeof bytes)) return false;
  // Where char is signed, a byte of 0x80 or above is negative and would not equal its unsigned
  // counterpart without the cast.
  return std::equal(bytes, bytes + sizeof bytes, zykio::zyk_format::magic,
                    [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

}  // namespace

void check_output(const std::string& output, const std::vector<std::string>& inputs,
                  const char* option, const char* product) {
  for (const std::string& input : inputs) {
    if (zyktools::same_file(output, input)) {
      throw std::runtime_error(output + ": is the input file; the " + product +
                               " would overwrite it");
    }
  }
  if (starts_with_zyk_magic(output)) {
    throw std::runtime_error(output + ": is a ZYK file; " + option +
                             " names the output, the file to read comes last");
  }
}

}  // namespace zykinfo
