// deflate_method: which deflate a body goes through, as chosen by zyk_compression and the
// build (ISA-L or not), and the block compressor of that deflate for the parallel writer.
#ifndef ZYKIO_SRC_DEFLATE_METHOD_HPP
#define ZYKIO_SRC_DEFLATE_METHOD_HPP

#include <zykio/zyk_write_options.hpp>

#include <memory>
#include <string>

#include "block_deflater.hpp"
#include "body_compressor.hpp"

namespace zykio {
namespace detail {

struct deflate_method {
  bool isal = false;                            ///< ISA-L's deflate, else zlib's
  int level = -1;                               ///< the library's level (zlib: -1 is its default)
  unsigned char zlib_header[2] = {0x78, 0x9C};  ///< what a zlib stream of this level begins with
};

/// The method of a compression in this build: standard is zlib at -1; fast is ISA-L at 2
/// where built with it, else zlib at 1. Never level 0 (stored blocks grow records).
deflate_method method_for(zyk_compression compression);

/// A raw-deflate block compressor for the method; messages name file_name. Throws the
/// compressor's initialisation failure.
std::unique_ptr<block_compressor> make_block_compressor(const deflate_method& method,
                                                        const std::string& file_name);

/// The single-thread stream of the method when zyk_ofstream does not drive it itself
/// (ISA-L's); null for zlib's.
std::unique_ptr<body_compressor> make_single_stream(const deflate_method& method,
                                                    const std::string& file_name,
                                                    body_compressor::sink output);

}  // namespace detail
}  // namespace zykio

#endif  // ZYKIO_SRC_DEFLATE_METHOD_HPP
