#pragma once

#include <string>

// The one UTF-8 codec of the program, for script text on the wire (WTF-8),
// script strings in the host and the readers of files. Callers choose what
// becomes of malformed input; no input makes it fail.

namespace nimbral {

constexpr char32_t kReplacementCharacter = 0xFFFD;

inline bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
inline bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
// The code point of a surrogate pair.
inline char32_t CombineSurrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Appends the bytes of code point `cp` (below 0x110000) to `out`: its UTF-8
// sequence; a surrogate gets the three bytes its code point would take (WTF-8).
void AppendUtf8(char32_t cp, std::string* out);
// Appends `cp` to UTF-16 text: one unit, or a surrogate pair above U+FFFF.
void AppendUtf16(char32_t cp, std::u16string* out);

// How a decoder reads bytes that are not a well-formed sequence.
enum class Utf8Decoding {
  // WTF-8: an encoded surrogate is a code point. A malformed sequence is its
  // lead byte alone; decoding goes on at the next byte.
  kWtf8,
  // UTF-8: an encoded surrogate is malformed too. A malformed sequence is the
  // lead byte and the continuation bytes read with it.
  kUtf8,
};

// Decodes the sequence at `text[*i]` (in range) into `*cp` and advances `*i`
// past it. False for a malformed sequence: `*cp` is then U+FFFD.
bool NextUtf8CodePoint(const std::string& text, size_t* i, char32_t* cp, Utf8Decoding decoding);

// What becomes of a UTF-16 unit that is half of no pair.
enum class LoneSurrogates {
  kEncode,   // its three bytes (WTF-8)
  kReplace,  // U+FFFD
  kRefuse,   // the conversion stops and fails
};

// Appends UTF-16 text as UTF-8 (a pair is one code point); false when a lone
// surrogate is refused (`out` then holds the text before it).
bool AppendUtf16AsUtf8(const std::u16string& units, LoneSurrogates lone, std::string* out);

}  // namespace nimbral
