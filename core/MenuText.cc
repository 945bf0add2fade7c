#include "core/MenuText.h"

#include "core/Menu.h"

namespace nimbral {
namespace {

const char16_t kUnknownKey = u'?';
const uint32_t kFirstRefusedCode = 0xFFFF;

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads hexadecimal digits up to the first other character; a value that
// grows past the refused range stops there, so it never wraps.
uint32_t ReadHexCode(const std::u16string& digits) {
  uint32_t code = 0;
  for (char16_t c : digits) {
    int digit = HexDigit(c);
    if (digit < 0) break;
    code = code * 16 + static_cast<uint32_t>(digit);
    if (code >= kFirstRefusedCode) return kFirstRefusedCode;
  }
  return code;
}

uint32_t ModifierOfLetter(char16_t letter) {
  switch (letter) {
    case u'c':
      return kMenuModifierControl;
    case u'x':
      return kMenuModifierCommand;
    case u's':
      return kMenuModifierShift;
    case u'o':
      return kMenuModifierOption;
    default:
      return 0;
  }
}

}  // namespace

std::string DoubleAmpersands(const std::string& title) {
  std::string out;
  out.reserve(title.size());
  for (char c : title) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

std::string RemoveAmpersandMarkers(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    // The marker goes; a second "&" right after it stays as a literal one.
    if (i + 1 < text.size() && text[i + 1] == '&') {
      out += '&';
      ++i;
    }
  }
  return out;
}

Shortcut ParseShortcut(const std::u16string& text) {
  Shortcut shortcut;
  std::u16string key_part = text;
  size_t plus = text.find(u'+');
  if (plus != std::u16string::npos) {
    for (size_t i = 0; i < plus; ++i) shortcut.modifiers |= ModifierOfLetter(text[i]);
    key_part = text.substr(plus + 1);
  }
  uint32_t code = 0;
  if (key_part.size() >= 2 && key_part[0] == u'0' && (key_part[1] == u'x' || key_part[1] == u'X')) {
    code = ReadHexCode(key_part.substr(2));
  } else if (!key_part.empty()) {
    code = key_part[0];
  }
  shortcut.key =
      (code == 0 || code >= kFirstRefusedCode) ? kUnknownKey : static_cast<char16_t>(code);
  return shortcut;
}

std::u16string FormatShortcut(char16_t key, uint32_t modifiers) {
  std::u16string text;
  if (modifiers & kMenuModifierControl) text += u'c';
  if (modifiers & kMenuModifierCommand) text += u'x';
  if (modifiers & kMenuModifierShift) text += u's';
  if (modifiers & kMenuModifierOption) text += u'o';
  text += u'+';
  text += key == 0 ? kUnknownKey : key;
  return text;
}

std::vector<std::string> MnemonicLabels(const std::vector<std::string>& titles) {
  std::vector<std::string> labels;
  std::string taken;
  for (const std::string& title : titles) {
    size_t mnemonic = std::string::npos;
    for (size_t i = 0; i < title.size(); ++i) {
      char c = title[i];
      bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      if (letter && taken.find(lower) == std::string::npos) {
        mnemonic = i;
        taken += lower;
        break;
      }
    }
    std::string label;
    for (size_t i = 0; i < title.size(); ++i) {
      if (i == mnemonic) label += '_';
      label += title[i];
      if (title[i] == '_') label += '_';
    }
    labels.push_back(label);
  }
  return labels;
}

}  // namespace nimbral
