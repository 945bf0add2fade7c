#include "core/TrayMenuLayout.h"

namespace nimbral {
namespace {

std::string MnemonicSafe(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '_') out += '_';
  }
  return out;
}

std::string LabelOf(const MenuItem& item) {
  if (!item.title().empty() || !item.submenu()) return item.title();
  return item.submenu()->title();
}

// The first `count` characters of UTF-8 `text`.
std::string FirstCharacters(const std::string& text, int count) {
  size_t end = 0;
  for (int n = 0; n < count && end < text.size(); ++n) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

TrayMenuEntry TrayMenuLayout::Build(const Menu& menu, const std::vector<TrayHostEntry>& host) {
  items_.clear();
  host_actions_.clear();
  // Forget the numbers of items that are gone.
  for (auto it = ids_.begin(); it != ids_.end();) {
    it = it->second.first.expired() ? ids_.erase(it) : std::next(it);
  }
  TrayMenuEntry root;
  root.has_submenu = true;
  for (const auto& item : menu.items()) root.children.push_back(EntryFor(item));
  int32_t id = 1;
  if (!host.empty() && !root.children.empty() && !root.children.back().separator) {
    TrayMenuEntry separator;
    separator.id = id++;
    separator.separator = true;
    root.children.push_back(separator);
  }
  for (const TrayHostEntry& entry : host) {
    TrayMenuEntry added;
    added.id = id++;
    added.separator = entry.action == 0;
    added.label = MnemonicSafe(entry.label);
    if (entry.action != 0) host_actions_[added.id] = entry.action;
    root.children.push_back(added);
  }
  return root;
}

TrayMenuEntry TrayMenuLayout::EntryFor(const std::shared_ptr<MenuItem>& item) {
  TrayMenuEntry entry;
  entry.id = IdFor(item);
  items_[entry.id] = item;
  if (item->is_separator()) {
    entry.separator = true;
    return entry;
  }
  entry.label = MnemonicSafe(LabelOf(*item));
  entry.enabled = item->enabled();
  if (item->radio() || item->checkable()) {
    entry.toggle_type = item->radio() ? "radio" : "checkmark";
    entry.toggle_state = item->checked() ? 1 : 0;
  }
  if (item->submenu()) {
    entry.has_submenu = true;
    for (const auto& child : item->submenu()->items()) entry.children.push_back(EntryFor(child));
  }
  return entry;
}

int32_t TrayMenuLayout::IdFor(const std::shared_ptr<MenuItem>& item) {
  auto found = ids_.find(item.get());
  // An address can be reused by a new item after the old one went away.
  if (found != ids_.end() && found->second.first.lock() == item) return found->second.second;
  int32_t id = next_id_++;
  ids_[item.get()] = {item, id};
  return id;
}

std::shared_ptr<MenuItem> TrayMenuLayout::ItemFor(int32_t id) const {
  auto found = items_.find(id);
  return found == items_.end() ? nullptr : found->second.lock();
}

int32_t TrayMenuLayout::HostActionFor(int32_t id) const {
  auto found = host_actions_.find(id);
  return found == host_actions_.end() ? 0 : found->second;
}

const TrayMenuEntry* TrayMenuLayout::Find(const TrayMenuEntry& root, int32_t id) {
  if (root.id == id) return &root;
  for (const TrayMenuEntry& child : root.children) {
    if (const TrayMenuEntry* found = Find(child, id)) return found;
  }
  return nullptr;
}

// The badge text when it holds no number ("new", "!"), else empty: "0",
// "-2" and "0 new" say that nothing is unread.
std::string TextWithoutNumber(const std::string& badge_text, int32_t count) {
  if (count != 0) return std::string();
  std::string text = Trimmed(badge_text);
  size_t digit = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  if (digit < text.size() && text[digit] >= '0' && text[digit] <= '9') return std::string();
  return text;
}

std::string TrayToolTipText(const std::string& badge_text, int32_t count) {
  if (count == 1) return "1 unread message";
  if (count > 1) return std::to_string(count) + " unread messages";
  return TextWithoutNumber(badge_text, count);
}

std::string TrayBadgeLabel(const std::string& badge_text, int32_t count) {
  if (count > 99) return "99+";
  if (count > 0) return std::to_string(count);
  return FirstCharacters(TextWithoutNumber(badge_text, count), 3);
}

}  // namespace nimbral
