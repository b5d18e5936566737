// zykconvert: std::cerr's buffer for a program that reads VDB files on several threads at
// once (see route_openvdb_log() in vdb_points.hpp).
#include <iostream>
#include <mutex>
#include <streambuf>

#include "read_context.hpp"
#include "tools/zykconvert/vdb/vdb_points.hpp"

namespace zykconvert {
namespace vdb {

namespace {

// Unbuffered: every write reaches xsputn or overflow on the thread that writes it, which
// hands it to the read that thread works for, or else to standard error's own buffer.
class routed_log : public std::streambuf {
 public:
  explicit routed_log(std::streambuf* standard_error) : out(standard_error) {}

 protected:
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    if (read_context* read = current_read()) {
      read->log.append(text, static_cast<std::size_t>(size));
      return size;
    }
    return out->sputn(text, size);
  }

  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }

  int sync() override { return current_read() != nullptr ? 0 : out->pubsync(); }

 private:
  std::streambuf* const out;
};

}  // namespace

}  // namespace vdb

void route_openvdb_log() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Never destroyed: std::cerr may still be written to while the program exits.
    static vdb::routed_log* const routed = new vdb::routed_log(std::cerr.rdbuf());
    std::cerr.rdbuf(routed);
  });
}

}  // namespace zykconvert
