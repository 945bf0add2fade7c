#pragma once

// The tray menu as a tray host reads it: a tree of numbered entries with the
// properties of the desktop's menu-export protocol (label with "_" mnemonics,
// enabled, toggle type and state, separators, submenus). Built from the model
// menu (core/Menu.h) plus the host's own entries after it. Knows nothing of
// the bus; platform/gtk/DbusMenu_gtk turns the tree into messages.
//
// Entry numbers: 0 is the root, the host's entries have small fixed numbers,
// model items keep the number they were first given while they live, so an
// event for an entry of an older layout never reaches a different item.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Menu.h"

namespace nimbral {

struct TrayMenuEntry {
  int32_t id = 0;
  bool separator = false;
  std::string label;  // "_" doubled: the host draws "_x" as a mnemonic
  bool enabled = true;
  std::string toggle_type;   // "", "checkmark" or "radio"
  int32_t toggle_state = 0;  // 1 on, 0 off; only with a toggle type
  bool has_submenu = false;
  std::vector<TrayMenuEntry> children;
};

// One of the host's own entries after the model's items (0: a separator).
struct TrayHostEntry {
  int32_t action = 0;
  std::string label;
};

class TrayMenuLayout {
 public:
  // The numbers of the host's entries; model items are numbered from here.
  static constexpr int32_t kFirstItemId = 100;

  // The whole tree under the root (id 0): the model's items, then, when there
  // are any, a separator and the host's entries (numbered 1, 2, ... in order).
  TrayMenuEntry Build(const Menu& menu, const std::vector<TrayHostEntry>& host);

  // The model item an entry of the last Build stands for, or nullptr.
  std::shared_ptr<MenuItem> ItemFor(int32_t id) const;
  // The host action of an entry of the last Build, 0 when it is none.
  int32_t HostActionFor(int32_t id) const;

  // Finds an entry of `root`'s tree by number; nullptr when none.
  static const TrayMenuEntry* Find(const TrayMenuEntry& root, int32_t id);

 private:
  TrayMenuEntry EntryFor(const std::shared_ptr<MenuItem>& item);
  int32_t IdFor(const std::shared_ptr<MenuItem>& item);

  int32_t next_id_ = kFirstItemId;
  std::map<const MenuItem*, std::pair<std::weak_ptr<MenuItem>, int32_t>> ids_;
  std::map<int32_t, std::weak_ptr<MenuItem>> items_;
  std::map<int32_t, int32_t> host_actions_;
};

// The tray item's tool-tip text under the application's name: "1 unread
// message", "N unread messages", the badge text itself when it holds no
// number, or empty.
std::string TrayToolTipText(const std::string& badge_text, int32_t count);

// The few characters drawn as the badge on the tray icon: the count ("99+"
// above 99), else the first three characters of a text without a number,
// else empty (no badge).
std::string TrayBadgeLabel(const std::string& badge_text, int32_t count);

}  // namespace nimbral
