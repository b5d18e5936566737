// zykinfo's base64 writer: the RFC 4648 test vectors, and lengths around its write chunks.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/zykinfo/page/base64.hpp"

namespace {

std::string encode(const std::vector<unsigned char>& bytes) {
  std::ostringstream out;
  zykinfo::write_base64(out, bytes.data(), bytes.size());
  return out.str();
}

TEST(Base64, TestVectors) {
  const struct {
    const char* bytes;
    const char* text;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    const std::string bytes = c.bytes;
    EXPECT_EQ(encode({bytes.begin(), bytes.end()}), c.text) << '"' << c.bytes << '"';
  }
  EXPECT_EQ(encode({0xfb, 0xff, 0xbf}), "+/+/");  // the last two letters of the alphabet
}

// Every byte value, over lengths that end just before, on and after the writer's chunks of
// 12288 bytes, decoded here one 6-bit group at a time.
TEST(Base64, LongInputsRoundTrip) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (const std::size_t size : {12287u, 12288u, 12289u, 24577u, 24578u}) {
    SCOPED_TRACE(size);
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 256);
    const std::string text = encode(bytes);
    ASSERT_EQ(text.size(), (size + 2) / 3 * 4);
    std::vector<unsigned char> decoded;
    unsigned bits = 0;
    int held = 0;
    for (const char c : text) {
      if (c == '=') break;
      bits = (bits << 6) | static_cast<unsigned>(alphabet.find(c));
      held += 6;
      if (held >= 8) {
        held -= 8;
        decoded.push_back(static_cast<unsigned char>(bits >> held));
      }
    }
    EXPECT_EQ(decoded, bytes);
  }
}

// The text made side by side, in pieces of 786,432 bytes, is the text written as it is
// encoded: around the pieces' ends, and for nothing.
TEST(Base64, TextMadeSideBySideIsTheWrittenText) {
  constexpr std::size_t piece = 786432;
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{2}, piece - 1, piece, piece + 1, 2 * piece + 2, 3 * piece}) {
    SCOPED_TRACE(size);
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 13 + i / 251);
    EXPECT_EQ(zykinfo::base64_text(bytes.data(), bytes.size()), encode(bytes));
  }
}

}  // namespace
