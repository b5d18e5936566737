#ifndef MAYA_MSTRING_H
#define MAYA_MSTRING_H

#include <maya/MTypes.h>

#include <string>

/// A text in UTF-8.
class MString {
 public:
  MString();
  /// Copies a NUL-terminated text; a null pointer gives the empty text.
  MString(const char* text);
  MString(const MString& other);
  ~MString();
  MString& operator=(const MString& other);

  MString& operator+=(const MString& other);
  MString& operator+=(const char* other);
  MString operator+(const MString& other) const;
  MString operator+(const char* other) const;

  /// The text's bytes, NUL-terminated; valid while this MString lives unchanged.
  const char* asChar() const;
  /// The length in bytes.
  unsigned int length() const;
  /// The position, in characters (code points), of the first occurrence of text, or -1.
  int indexW(const MString& text) const;

 private:
  std::string text_;
};

MString operator+(const char* left, const MString& right);

#endif
