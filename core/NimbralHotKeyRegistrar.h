#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/HotKeyPort.h"
#include "core/HotKeyService.h"

namespace nimbral {

// A page's key string ("xs+k", "x+0xF70F", "k") read as a character and
// modifier flags: letters before the first "+" are modifiers (c Control,
// x Command, s Shift, o Option; others ignored), the rest is the key, "0x"
// and hexadecimal digits for a character code, else its first character.
// A code of 0 or of 0xFFFF and above becomes "?".
struct HotKeyDescription {
  char16_t character = u'?';
  uint32_t modifiers = 0;
};
HotKeyDescription ParseHotKeyString(const std::string& key);

// One registration: a key code with modifiers, sent as `tag` when pressed.
class NimbralHotKey {
 public:
  NimbralHotKey(HotKeyPort* port, char16_t character, uint32_t key_code, uint32_t modifiers,
                int32_t tag);
  ~NimbralHotKey();  // unregisters
  NimbralHotKey(const NimbralHotKey&) = delete;
  NimbralHotKey& operator=(const NimbralHotKey&) = delete;

  // Takes the key on the desktop; true when it holds it (also when it did already).
  bool RegisterHotKey();
  void UnregisterHotKey();
  // Another key code for the same character (the keymap changed); unregistered.
  void set_key_code(uint32_t key_code);

  int32_t tag() const { return tag_; }
  uint32_t key_code() const { return key_code_; }
  uint32_t modifiers() const { return modifiers_; }
  char16_t character() const { return character_; }
  bool is_registered() const { return registered_; }
  // Waiting for the desktop to agree to the grab.
  bool is_pending() const { return pending_; }

 private:
  HotKeyPort* port_;
  char16_t character_;
  uint32_t key_code_;
  uint32_t modifiers_;
  int32_t tag_;
  bool registered_ = false;
  bool pending_ = false;
};

// System-wide hot keys: translates a page's key to a key code of the current
// keyboard layout, keeps the registrations in order, and sends a pressed hot
// key's tag as a menu command. UI thread only.
class NimbralHotKeyRegistrar : public HotKeyService {
 public:
  // Receives the tag of a pressed hot key (never 0); the host hands it to the
  // main window as a menu command.
  using MenuCommandSink = std::function<void(int32_t tag)>;

  NimbralHotKeyRegistrar(std::unique_ptr<HotKeyPort> port, MenuCommandSink sink);
  ~NimbralHotKeyRegistrar() override;

  // HotKeyService: the key string as the page gives it.
  bool RegisterHotKey(int32_t tag, const std::string& key) override;
  void UnregisterHotKey(int32_t tag) override { UnregisterHotKeyByTag(tag); }

  // False when the character has no key code, the combination is registered
  // already, or the desktop refuses it.
  bool RegisterHotKey(char16_t character, uint32_t modifiers, int32_t tag);
  bool IsRegisteredHotKey(char16_t character, uint32_t modifiers) const;
  // Removes the first registration with `tag`; later ones stay.
  void UnregisterHotKeyByTag(int32_t tag);

  // The key code that types `character` now; 0 for none.
  uint32_t KeyCodeFor(char16_t character) const;
  const std::vector<std::unique_ptr<NimbralHotKey>>& registered_hot_keys() const {
    return registered_hot_keys_;
  }

 private:
  void BuildKeyCodeMap();
  void OnPressed(uint32_t key_code, uint32_t modifiers);
  void OnLayoutChanged();
  const NimbralHotKey* Find(uint32_t key_code, uint32_t modifiers) const;

  std::unique_ptr<HotKeyPort> port_;
  MenuCommandSink sink_;
  std::map<char16_t, uint32_t> key_codes_;
  std::vector<std::unique_ptr<NimbralHotKey>> registered_hot_keys_;
  bool unavailable_logged_ = false;
};

}  // namespace nimbral
