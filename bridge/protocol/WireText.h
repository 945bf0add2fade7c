#pragma once

#include <string>

namespace nimbral {
namespace wire {

// Script strings are sequences of UTF-16 code units, and any sequence is a
// valid string: NUL characters and unpaired surrogates included. On the wire
// they travel as WTF-8 (the codec is bridge/protocol/Utf8.h): UTF-8 that also encodes an unpaired
// surrogate as the three bytes its code point would take. Paired surrogates are one 4-byte
// sequence, as in UTF-8, so well-formed text is plain UTF-8. Lengths are
// explicit, so a string is never cut at a NUL.

std::string Utf16ToWireText(const std::u16string& utf16);
// Malformed bytes (only a hostile peer sends them) become U+FFFD.
std::u16string WireTextToUtf16(const std::string& text);

// True when `text` is plain UTF-8 without NUL (it encodes no unpaired
// surrogate), so that C-string interfaces carry it unchanged.
bool IsPlainText(const std::string& text);
// True when `text` encodes no unpaired surrogate (NUL allowed).
bool IsUtf8Text(const std::string& text);

// A JSON string literal (with quotes) that denotes exactly `text`.
std::string WireTextToJson(const std::string& text);
// Reads the JSON string literal at `json[*pos]` (advancing `*pos` past it);
// false when there is none.
bool JsonToWireText(const std::string& json, size_t* pos, std::string* text);

}  // namespace wire
}  // namespace nimbral
