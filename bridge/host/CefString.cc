/*
 * Converts between UTF-8 and CefString's UTF-16 text through the shared UTF-8 decoder and UTF-16
 * encoder.
 */
#include "bridge/host/CefString.h"

#include "bridge/protocol/Utf8.h"

namespace nimbral {

std::u16string Utf8ToUtf16(const std::string& utf8) {
  std::u16string out;
  // Valid UTF-8 never needs more UTF-16 units than it has bytes, so this reserve is enough for it.
  out.reserve(utf8.size());
  size_t i = 0;
  char32_t cp;
  while (i < utf8.size()) {
    NextUtf8CodePoint(utf8, &i, &cp, Utf8Decoding::kUtf8);
    AppendUtf16(cp, &out);
  }
  return out;
}

std::string Utf16ToUtf8(const std::u16string& utf16) {
  std::string out;
  out.reserve(utf16.size());
  AppendUtf16AsUtf8(utf16, LoneSurrogates::kReplace, &out);
  return out;
}

CefString::CefString(const char* utf8) {
  if (utf8) text_ = Utf8ToUtf16(utf8);
}

CefString::CefString(const std::string& utf8) : text_(Utf8ToUtf16(utf8)) {}

std::string CefString::ToString() const { return Utf16ToUtf8(text_); }

}  // namespace nimbral
