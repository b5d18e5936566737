// zykconvert: an input stream over bytes already in memory, without copying them: an optional
// one-byte prefix, then a view. OpenVDB's array readers take a stream; this hands them the
// bytes of one array cut from a page.
#ifndef ZYKCONVERT_VDB_BYTE_VIEW_STREAM_HPP
#define ZYKCONVERT_VDB_BYTE_VIEW_STREAM_HPP

#include <cstddef>
#include <istream>
#include <streambuf>

namespace zykconvert {
namespace vdb {

/// Serves the prefix, then the view (underflow moves from one to the other).
class prefixed_view_buffer : public std::streambuf {
 public:
  prefixed_view_buffer(bool has_prefix, char prefix, const char* data, std::size_t bytes)
      : first(prefix), data(const_cast<char*>(data)), bytes(bytes) {
    if (has_prefix) {
      setg(&first, &first, &first + 1);
    } else {
      show_view();
    }
  }
  prefixed_view_buffer(const prefixed_view_buffer&) = delete;
  prefixed_view_buffer& operator=(const prefixed_view_buffer&) = delete;

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (viewed) return traits_type::eof();
    show_view();
    return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
  }

 private:
  // The get area is only read: the const_cast fits std::streambuf's signature.
  void show_view() {
    viewed = true;
    setg(data, data, data + bytes);
  }

  char first;
  char* data;
  std::size_t bytes;
  bool viewed = false;
};

namespace detail {
// The buffer is a base ahead of std::istream, so that it is built before the stream uses it.
struct view_buffer_holder {
  view_buffer_holder(bool has_prefix, char prefix, const char* data, std::size_t bytes)
      : buffer(has_prefix, prefix, data, bytes) {}
  prefixed_view_buffer buffer;
};
}  // namespace detail

class byte_view_stream : private detail::view_buffer_holder, public std::istream {
 public:
  /// `has_prefix`: `prefix` comes first. The view must outlive the stream.
  byte_view_stream(bool has_prefix, char prefix, const char* data, std::size_t bytes)
      : detail::view_buffer_holder(has_prefix, prefix, data, bytes), std::istream(&buffer) {}
};

}  // namespace vdb
}  // namespace zykconvert

#endif  // ZYKCONVERT_VDB_BYTE_VIEW_STREAM_HPP
