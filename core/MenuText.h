#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The text forms of menu items that script reads and writes.

namespace nimbral {

// Every "&" doubled (a title as script reads it).
std::string DoubleAmpersands(const std::string& title);
// The "&" markers removed: each single "&" goes, each "&&" becomes "&".
std::string RemoveAmpersandMarkers(const std::string& text);

// Labels for the top items of a menu bar with "_" before a mnemonic letter
// (literal "_" doubled): each title takes its first ASCII letter or digit
// that no earlier title took (compared without case); a title without a free
// one gets no mnemonic. Same order and count as `titles`.
std::vector<std::string> MnemonicLabels(const std::vector<std::string>& titles);

// A shortcut text "[modifiers]+key": modifier letters before the first "+"
// ("c" control, "x" command, "s" shift, "o" option; others ignored), the key
// as its first character or a hexadecimal code "0x41". A key code of 0 or of
// 0xFFFF and above (also one too large to read) becomes "?".
struct Shortcut {
  char16_t key = 0;
  uint32_t modifiers = 0;  // MenuModifier flags
};
Shortcut ParseShortcut(const std::u16string& text);
// "cxso" letters present in that order, "+", then the key ("?" for 0).
std::u16string FormatShortcut(char16_t key, uint32_t modifiers);

}  // namespace nimbral
