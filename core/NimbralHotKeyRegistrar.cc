#include "core/NimbralHotKeyRegistrar.h"

#include <algorithm>

#include "core/Log.h"
#include "core/NimbralSwitches.h"

namespace nimbral {
namespace {

// The function-key characters a page names keys without a character by.
struct FunctionKeyCharacter {
  char16_t character;
  FunctionKey key;
};
const FunctionKeyCharacter kFunctionKeys[] = {
    {0xF704, FunctionKey::kF1},
    {0xF705, FunctionKey::kF2},
    {0xF706, FunctionKey::kF3},
    {0xF707, FunctionKey::kF4},
    {0xF708, FunctionKey::kF5},
    {0xF709, FunctionKey::kF6},
    {0xF70A, FunctionKey::kF7},
    {0xF70B, FunctionKey::kF8},
    {0xF70C, FunctionKey::kF9},
    {0xF70D, FunctionKey::kF10},
    {0xF70E, FunctionKey::kF11},
    {0xF70F, FunctionKey::kF12},
    {0xF710, FunctionKey::kF13},
    {0xF711, FunctionKey::kF14},
    {0xF712, FunctionKey::kF15},
    {0xF713, FunctionKey::kF16},
    {0xF714, FunctionKey::kF17},
    {0xF715, FunctionKey::kF18},
    {0xF716, FunctionKey::kF19},
    {0xF717, FunctionKey::kF20},
    {0xF700, FunctionKey::kUp},
    {0xF701, FunctionKey::kDown},
    {0xF702, FunctionKey::kLeft},
    {0xF703, FunctionKey::kRight},
    {0xF727, FunctionKey::kInsert},
    {0xF746, FunctionKey::kHelp},
    {0xF729, FunctionKey::kHome},
    {0xF72B, FunctionKey::kEnd},
    {0xF72C, FunctionKey::kPageUp},
    {0xF72D, FunctionKey::kPageDown},
    {0xF728, FunctionKey::kForwardDelete},
};

// The first UTF-16 unit of a UTF-8 text; 0 for an empty or malformed one.
char16_t FirstUtf16Unit(const std::string& text) {
  if (text.empty()) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char lead = bytes[0];
  int length = lead < 0x80           ? 1
               : (lead >> 5) == 0x6  ? 2
               : (lead >> 4) == 0xE  ? 3
               : (lead >> 3) == 0x1E ? 4
                                     : 0;
  if (length == 0 || text.size() < static_cast<size_t>(length)) return 0;
  uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (bytes[i] & 0x3F);
  }
  if (code >= 0x10000) return static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
  return static_cast<char16_t>(code);
}

// "0x" and hexadecimal digits; saturates instead of wrapping.
uint32_t ReadHexCode(const std::string& digits) {
  uint32_t code = 0;
  for (char c : digits) {
    int value = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (value < 0) break;
    code = code > 0xFFFFFFF ? 0xFFFFFFFF : (code << 4) | static_cast<uint32_t>(value);
  }
  return code;
}

std::string Utf8Of(uint32_t code) {
  std::string text;
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | (code >> 6));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
  return text;
}

}  // namespace

HotKeyDescription ParseHotKeyString(const std::string& key) {
  HotKeyDescription description;
  std::string rest = key;
  const size_t plus = key.find('+');
  if (plus != std::string::npos) {
    for (char letter : key.substr(0, plus)) {
      switch (letter) {
        case 'c':
          description.modifiers |= kHotKeyControl;
          break;
        case 'x':
          description.modifiers |= kHotKeyCommand;
          break;
        case 's':
          description.modifiers |= kHotKeyShift;
          break;
        case 'o':
          description.modifiers |= kHotKeyOption;
          break;
        default:
          break;
      }
    }
    rest = key.substr(plus + 1);
  }
  uint32_t code = 0;
  if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    code = ReadHexCode(rest.substr(2));
  } else {
    code = FirstUtf16Unit(rest);
  }
  description.character = code == 0 || code >= 0xFFFF ? u'?' : static_cast<char16_t>(code);
  return description;
}

// NimbralHotKey ------------------------------------------------------------------

NimbralHotKey::NimbralHotKey(HotKeyPort* port, char16_t character, uint32_t key_code,
                             uint32_t modifiers, int32_t tag)
    : port_(port), character_(character), key_code_(key_code), modifiers_(modifiers), tag_(tag) {}

NimbralHotKey::~NimbralHotKey() { UnregisterHotKey(); }

bool NimbralHotKey::RegisterHotKey() {
  if (registered_) return true;
  registered_ = port_->Grab(key_code_, modifiers_);
  pending_ = !registered_ && port_->IsGrabPending(key_code_, modifiers_);
  return registered_;
}

void NimbralHotKey::UnregisterHotKey() {
  if (!registered_ && !pending_) return;
  port_->Ungrab(key_code_, modifiers_);
  registered_ = false;
  pending_ = false;
}

void NimbralHotKey::set_key_code(uint32_t key_code) {
  UnregisterHotKey();
  key_code_ = key_code;
}

// NimbralHotKeyRegistrar ------------------------------------------------------------

NimbralHotKeyRegistrar::NimbralHotKeyRegistrar(std::unique_ptr<HotKeyPort> port,
                                               MenuCommandSink sink)
    : port_(std::move(port)), sink_(std::move(sink)) {
  if (!port_->IsAvailable()) return;
  port_->SetHandlers(
      [this](uint32_t key_code, uint32_t modifiers) { OnPressed(key_code, modifiers); },
      [this]() { OnLayoutChanged(); });
  BuildKeyCodeMap();
}

NimbralHotKeyRegistrar::~NimbralHotKeyRegistrar() {
  registered_hot_keys_.clear();  // releases every grab while the port exists
  if (port_->IsAvailable()) port_->SetHandlers(nullptr, nullptr);
}

bool NimbralHotKeyRegistrar::RegisterHotKey(int32_t tag, const std::string& key) {
  HotKeyDescription description = ParseHotKeyString(key);
  return RegisterHotKey(description.character, description.modifiers, tag);
}

bool NimbralHotKeyRegistrar::RegisterHotKey(char16_t character, uint32_t modifiers, int32_t tag) {
  modifiers &= kHotKeyModifierMask;
  if (!port_->IsAvailable()) {
    if (!unavailable_logged_) {
      NIMBRAL_LOG(kLogError) << "NimbralHotKeyRegistrar: global hot keys need an X11 display; "
                                "none is registered";
      unavailable_logged_ = true;
    }
    return false;
  }
  const uint32_t key_code = KeyCodeFor(character);
  // A character the layout cannot type has no key code. Key code 0 is
  // AnyKey on X11: grabbing it would take every key with these modifiers
  // from the whole desktop, so such a key is refused instead.
  if (key_code == 0) {
    NIMBRAL_TRACE(kTraceApp) << "NimbralHotKeyRegistrar: no key types charCode:"
                             << static_cast<uint32_t>(character) << "; hot key " << tag
                             << " not registered";
    return false;
  }
  if (Find(key_code, modifiers)) {
    // Asked again while the desktop decides: true once it has agreed.
    for (const auto& hot_key : registered_hot_keys_) {
      if (hot_key->key_code() == key_code && hot_key->modifiers() == modifiers &&
          hot_key->is_pending() && hot_key->tag() == tag) {
        return hot_key->RegisterHotKey();
      }
    }
    return false;
  }
  auto hot_key = std::make_unique<NimbralHotKey>(port_.get(), character, key_code, modifiers, tag);
  if (!hot_key->RegisterHotKey()) {
    // Kept while the desktop decides, so that its later yes takes effect
    // without the page asking again.
    if (hot_key->is_pending()) {
      registered_hot_keys_.push_back(std::move(hot_key));
      return false;
    }
    NIMBRAL_TRACE(kTraceApp) << "NimbralHotKeyRegistrar: keyCode:" << key_code
                             << " is held by another program; hot key " << tag << " not registered";
    return false;
  }
  registered_hot_keys_.push_back(std::move(hot_key));
  return true;
}

bool NimbralHotKeyRegistrar::IsRegisteredHotKey(char16_t character, uint32_t modifiers) const {
  return Find(KeyCodeFor(character), modifiers & kHotKeyModifierMask) != nullptr;
}

void NimbralHotKeyRegistrar::UnregisterHotKeyByTag(int32_t tag) {
  auto found = std::find_if(registered_hot_keys_.begin(), registered_hot_keys_.end(),
                            [tag](const auto& hot_key) { return hot_key->tag() == tag; });
  if (found != registered_hot_keys_.end()) registered_hot_keys_.erase(found);
}

uint32_t NimbralHotKeyRegistrar::KeyCodeFor(char16_t character) const {
  auto found = key_codes_.find(character);
  return found == key_codes_.end() ? 0 : found->second;
}

const NimbralHotKey* NimbralHotKeyRegistrar::Find(uint32_t key_code, uint32_t modifiers) const {
  for (const auto& hot_key : registered_hot_keys_) {
    if (hot_key->key_code() == key_code && hot_key->modifiers() == modifiers) return hot_key.get();
  }
  return nullptr;
}

// Function keys first, then what each key types in the current layout group
// (the lowest key code wins), then, for characters still missing, the other
// groups in order: a user whose current layout is not Latin can still use
// "xs+k" through the key that types k in a Latin group.
void NimbralHotKeyRegistrar::BuildKeyCodeMap() {
  key_codes_.clear();
  std::vector<uint32_t> fixed;
  for (const FunctionKeyCharacter& entry : kFunctionKeys) {
    const uint32_t key_code = port_->KeyCodeOf(entry.key);
    if (key_code == 0) continue;
    key_codes_.emplace(entry.character, key_code);
    fixed.push_back(key_code);
  }
  const KeyboardLayout layout = port_->ReadLayout();
  std::vector<size_t> order;
  if (layout.current_group < layout.groups.size()) order.push_back(layout.current_group);
  for (size_t group = 0; group < layout.groups.size(); ++group) {
    if (group != layout.current_group) order.push_back(group);
  }
  for (size_t group : order) {
    const std::vector<uint32_t>& characters = layout.groups[group];
    for (size_t index = 0; index < characters.size(); ++index) {
      const uint32_t key_code = layout.min_key_code + static_cast<uint32_t>(index);
      const uint32_t code = characters[index];
      if (code == 0 || std::find(fixed.begin(), fixed.end(), key_code) != fixed.end()) continue;
      if (code > 0xFFFF) {
        NIMBRAL_TRACE(kTraceApp) << " real length = 2";
        continue;
      }
      if (!key_codes_.emplace(static_cast<char16_t>(code), key_code).second) continue;
      NIMBRAL_TRACE(kTraceApp) << "keyCode:" << key_code << " (0x" << std::hex << key_code
                               << std::dec << ") charCode:" << code << " " << Utf8Of(code);
    }
  }
}

void NimbralHotKeyRegistrar::OnPressed(uint32_t key_code, uint32_t modifiers) {
  const NimbralHotKey* hot_key = Find(key_code, modifiers & kHotKeyModifierMask);
  if (!hot_key || hot_key->tag() == 0 || !sink_) return;
  sink_(hot_key->tag());
}

// The keymap changed: the same characters may sit on other keys now. Every
// grab is released first, so that two hot keys trading keys do not collide.
void NimbralHotKeyRegistrar::OnLayoutChanged() {
  for (const auto& hot_key : registered_hot_keys_) hot_key->UnregisterHotKey();
  BuildKeyCodeMap();
  for (const auto& hot_key : registered_hot_keys_) {
    const uint32_t key_code = KeyCodeFor(hot_key->character());
    hot_key->set_key_code(key_code);
    if (key_code == 0) {
      NIMBRAL_LOG(kLogWarning) << "NimbralHotKeyRegistrar: the keyboard layout has no key for hot "
                                  "key "
                               << hot_key->tag() << " now";
      continue;
    }
    if (!hot_key->RegisterHotKey()) {
      NIMBRAL_LOG(kLogWarning) << "NimbralHotKeyRegistrar: hot key " << hot_key->tag()
                               << " is held by another program after the layout change";
    }
  }
}

}  // namespace nimbral
