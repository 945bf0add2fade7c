/*
 * Converts script text between UTF-16, its WTF-8 wire form and JSON string literals, on top of the
 * codec in Utf8.h. Decoding always uses the WTF-8 rules, so an encoded lone surrogate comes back
 * as that one UTF-16 unit. UTF-16 is the middle form for both JSON directions.
 */
#include "bridge/protocol/WireText.h"

#include <cstdint>
#include <cstdio>

#include "bridge/protocol/Utf8.h"

namespace nimbral {
namespace wire {
namespace {

// Decodes one code point (or encoded surrogate) at `*i`, advancing past it.
// A malformed byte yields U+FFFD and is skipped alone.
char32_t NextCodePoint(const std::string& s, size_t* i) {
  // The return value is dropped because on malformed input cp is already U+FFFD, which is what
  // callers want.
  char32_t cp;
  NextUtf8CodePoint(s, i, &cp, Utf8Decoding::kWtf8);
  return cp;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string Utf16ToWireText(const std::u16string& utf16) {
  std::string out;
  out.reserve(utf16.size());
  // Lone surrogates are kept as their three bytes, so this conversion never fails and its result
  // needs no check.
  AppendUtf16AsUtf8(utf16, LoneSurrogates::kEncode, &out);
  return out;
}

std::u16string WireTextToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    // Two surrogates encoded one by one read back as a pair: no sender of
    // ours writes that; a hostile one gets the pair it wrote.
    AppendUtf16(NextCodePoint(text, &i), &out);
  }
  return out;
}

bool IsUtf8Text(const std::string& text) {
  size_t i = 0;
  char32_t cp;
  while (i < text.size()) {
    // The WTF-8 mode decodes an encoded surrogate as a code point instead of failing, so
    // IsSurrogate is what rejects it; a proper pair is one four-byte sequence and passes.
    if (!NextUtf8CodePoint(text, &i, &cp, Utf8Decoding::kWtf8) || IsSurrogate(cp)) return false;
  }
  return true;
}

bool IsPlainText(const std::string& text) {
  return text.find('\0') == std::string::npos && IsUtf8Text(text);
}

std::string WireTextToJson(const std::string& text) {
  std::u16string units = WireTextToUtf16(text);
  std::string out = "\"";
  out.reserve(units.size() + 2);
  char escape[8];
  for (size_t i = 0; i < units.size(); ++i) {
    char16_t unit = units[i];
    if (unit == u'"' || unit == u'\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(unit));
    } else if (unit >= 0x20 && unit < 0x7F) {
      out.push_back(static_cast<char>(unit));
    } else {
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
      out += escape;
    }
  }
  out.push_back('"');
  return out;
}

bool JsonToWireText(const std::string& json, size_t* pos, std::string* text) {
  size_t i = *pos;
  if (i >= json.size() || json[i] != '"') return false;
  ++i;
  std::u16string units;
  while (i < json.size() && json[i] != '"') {
    if (json[i] != '\\') {
      // Unescaped bytes are decoded as WTF-8 and appended as one or two units.
      AppendUtf16(NextCodePoint(json, &i), &units);
      continue;
    }
    if (++i >= json.size()) return false;
    char c = json[i++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        units.push_back(static_cast<char16_t>(c));
        break;
      case 'b':
        units.push_back(u'\b');
        break;
      case 'f':
        units.push_back(u'\f');
        break;
      case 'n':
        units.push_back(u'\n');
        break;
      case 'r':
        units.push_back(u'\r');
        break;
      case 't':
        units.push_back(u'\t');
        break;
      // The four hex digits give one UTF-16 unit; a pair written as two escapes becomes one code
      // point only when Utf16ToWireText converts the gathered units.
      case 'u': {
        if (json.size() - i < 4) return false;
        char32_t unit = 0;
        for (int k = 0; k < 4; ++k) {
          int digit = HexDigit(json[i++]);
          if (digit < 0) return false;
          unit = (unit << 4) | static_cast<char32_t>(digit);
        }
        units.push_back(static_cast<char16_t>(unit));
        break;
      }
      default:
        return false;
    }
  }
  // Reaching the end without a closing quote fails, leaving *pos and *text untouched.
  if (i >= json.size()) return false;
  *pos = i + 1;
  *text = Utf16ToWireText(units);
  return true;
}

}  // namespace wire
}  // namespace nimbral
