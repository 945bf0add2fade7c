/*
 * Converts code points to UTF-8 or UTF-16 and decodes UTF-8 one sequence at a time. The decoder
 * either rejects encoded surrogates or, in WTF-8 mode, admits them. AppendUtf16AsUtf8 pairs
 * surrogates and applies the chosen policy to lone ones.
 */
#include "bridge/protocol/Utf8.h"

namespace nimbral {

void AppendUtf8(char32_t cp, std::string* out) {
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

void AppendUtf16(char32_t cp, std::u16string* out) {
  if (cp >= 0x10000) {
    // Example: U+1F600 minus 0x10000 is 0xF600, giving 0xD83D (0xF600 >> 10 = 0x3D) and then
    // 0xDE00.
    cp -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out->push_back(static_cast<char16_t>(cp));
  }
}

bool NextUtf8CodePoint(const std::string& text, size_t* i, char32_t* cp, Utf8Decoding decoding) {
  const bool wtf8 = decoding == Utf8Decoding::kWtf8;
  *cp = kReplacementCharacter;
  unsigned char lead = static_cast<unsigned char>(text[*i]);
  // The lead byte is consumed before any check, so a bad lead advances exactly one byte.
  ++*i;
  if (lead < 0x80) {
    *cp = lead;
    return true;
  }
  int extra;
  char32_t value;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    value = lead & 0x07;
  } else {
    return false;
  }
  size_t at = *i;
  for (int k = 0; k < extra; ++k) {
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
      // Strict mode resumes after the continuation bytes already accepted; WTF-8 mode resumes just
      // after the lead byte.
      if (!wtf8) *i = at;
      return false;
    }
    value = (value << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  // Rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
  static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // In WTF-8 mode ED A0 80 decodes to 0xD800 and is accepted.
  if (value < kMin[extra] || value > 0x10FFFF || (!wtf8 && IsSurrogate(value))) {
    if (!wtf8) *i = at;
    return false;
  }
  *i = at;
  *cp = value;
  return true;
}

bool AppendUtf16AsUtf8(const std::u16string& units, LoneSurrogates lone, std::string* out) {
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t unit = units[i];
    if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      AppendUtf8(CombineSurrogates(unit, units[i + 1]), out);
      ++i;
    } else if (!IsSurrogate(unit) || lone == LoneSurrogates::kEncode) {
      AppendUtf8(unit, out);
    } else if (lone == LoneSurrogates::kReplace) {
      AppendUtf8(kReplacementCharacter, out);
    } else {
      // Any other policy fails the whole call, and `out` keeps the bytes appended so far.
      return false;
    }
  }
  return true;
}

}  // namespace nimbral
