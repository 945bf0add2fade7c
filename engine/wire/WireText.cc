#include "engine/wire/WireText.h"

#include <cstdint>
#include <cstdio>

namespace nimbral {
namespace wire {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Decodes one code point (or encoded surrogate) at `*i`, advancing past it.
// A malformed byte yields U+FFFD and is skipped alone.
char32_t NextCodePoint(const std::string& s, size_t* i) {
  unsigned char lead = static_cast<unsigned char>(s[*i]);
  ++*i;
  if (lead < 0x80) return lead;
  int extra;
  char32_t cp;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return kReplacement;
  }
  size_t at = *i;
  for (int k = 0; k < extra; ++k) {
    if (at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (static_cast<unsigned char>(s[at++]) & 0x3F);
  }
  static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF) return kReplacement;
  *i = at;
  return cp;
}

void AppendUnit(char32_t unit, std::u16string* out) {
  if (unit >= 0x10000) {
    unit -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (unit >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (unit & 0x3FF)));
  } else {
    out->push_back(static_cast<char16_t>(unit));
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void AppendCodePoint(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Utf16ToWireText(const std::u16string& utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t unit = utf16[i];
    if (IsHighSurrogate(unit) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
      AppendCodePoint(0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00), &out);
      ++i;
    } else {
      AppendCodePoint(unit, &out);
    }
  }
  return out;
}

std::u16string WireTextToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    // Two surrogates encoded one by one read back as a pair: no sender of
    // ours writes that; a hostile one gets the pair it wrote.
    AppendUnit(NextCodePoint(text, &i), &out);
  }
  return out;
}

bool IsUtf8Text(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    char32_t cp = NextCodePoint(text, &i);
    if (IsHighSurrogate(cp) || IsLowSurrogate(cp)) return false;
    if (cp == kReplacement && i - start == 1 && static_cast<unsigned char>(text[start]) >= 0x80) {
      return false;
    }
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
      AppendUnit(NextCodePoint(json, &i), &units);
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
  if (i >= json.size()) return false;
  *pos = i + 1;
  *text = Utf16ToWireText(units);
  return true;
}

}  // namespace wire
}  // namespace nimbral
