#pragma once

#include <string>

namespace nimbral {

// Script text: UTF-16, as script strings are. Converts to and from UTF-8; an
// invalid UTF-8 sequence becomes U+FFFD, so no input can make it fail.
class CefString {
 public:
  CefString() = default;
  CefString(const char* utf8);         // NOLINT: implicit like the browser's string type
  CefString(const std::string& utf8);  // NOLINT
  CefString(std::u16string utf16) : text_(std::move(utf16)) {}  // NOLINT

  std::string ToString() const;
  const std::u16string& ToString16() const { return text_; }
  bool empty() const { return text_.empty(); }
  size_t length() const { return text_.size(); }

  bool operator==(const CefString& other) const { return text_ == other.text_; }
  bool operator!=(const CefString& other) const { return text_ != other.text_; }
  bool operator<(const CefString& other) const { return text_ < other.text_; }

 private:
  std::u16string text_;
};

std::u16string Utf8ToUtf16(const std::string& utf8);
std::string Utf16ToUtf8(const std::u16string& utf16);

}  // namespace nimbral
