/*
 * Stores text as bytes in a std::string, with the + operators built on +=. length counts bytes,
 * while indexW reads the bytes as UTF-8 and counts characters, so the two must not be mixed.
 */
#include <maya/MString.h>

namespace {

/// True for the bytes that continue a UTF-8 sequence (10xxxxxx).
bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

MString::MString() = default;
// Null becomes the empty string, because building a std::string from null is undefined.
MString::MString(const char* text) : text_(text ? text : "") {}
MString::MString(const MString& other) = default;
MString::~MString() = default;
MString& MString::operator=(const MString& other) = default;

MString& MString::operator+=(const MString& other) {
  text_ += other.text_;
  return *this;
}

MString& MString::operator+=(const char* other) {
  if (other) text_ += other;
  return *this;
}

MString MString::operator+(const MString& other) const {
  MString sum(*this);
  return sum += other;
}

MString MString::operator+(const char* other) const {
  MString sum(*this);
  return sum += other;
}

const char* MString::asChar() const {
  return text_.c_str();
}

unsigned int MString::length() const {
  return static_cast<unsigned int>(text_.size());
}

int MString::indexW(const MString& text) const {
  const std::string::size_type byte = text_.find(text.text_);
  if (byte == std::string::npos) return -1;
  int characters = 0;
  for (std::string::size_type i = 0; i < byte; ++i) {
    // Counts only bytes that start a character: finding "b" in "éb" matches at byte 2, but é
    // counts once, so the result is 1.
    if (!is_continuation(static_cast<unsigned char>(text_[i]))) ++characters;
  }
  return characters;
}

MString operator+(const char* left, const MString& right) {
  return MString(left) + right;
}
