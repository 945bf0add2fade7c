/*
 * Backs the script dock-tile object with one process-wide instance whose two strings are exposed
 * through a name-sorted member table. Reading unreadCount parses the stored text with BadgeCount
 * and gives back a number. Writing it stores the text and pushes both the text and the parsed
 * count to the default dock tile.
 */
#include "api/DockTileObject.h"

#include "api/ScriptBinding.h"
#include "core/BadgeCount.h"
#include "platform/DockTile.h"

namespace nimbral {

struct DockTileObject::Members {
  using M = ScriptMember<DockTileObject>;
  // The static_assert below rejects at compile time any table that is not sorted by name, so new
  // members must be inserted in order.
  static constexpr M kTable[] = {
      // Accepted; overlay icons are not drawn.
      M::ReadWrite(
          "overlayIcon",
          [](DockTileObject& tile) { return CefV8Value::CreateString(tile.overlay_icon_); },
          [](DockTileObject&, const CefRefPtr<CefV8Value>&) {}),
      M::ReadWrite(
          "unreadCount",
          [](DockTileObject& tile) {
            // The getter reports the count that BadgeCount derives from the stored text, not the
            // text itself.
            return CefV8Value::CreateInt(BadgeCount(tile.unread_count_.ToString16()));
          },
          [](DockTileObject& tile, const CefRefPtr<CefV8Value>& value) {
            tile.SetUnreadCount(value);
          }),
  };
  static_assert(IsSortedTable(kTable), "sorted by name");
};

DockTileObject* DockTileObject::GetInstance() {
  static DockTileObject* instance = new DockTileObject();  // kept until exit
  return instance;
}

// The binder holds `this`, so every script object from CreateScriptValue reads and writes this
// single instance.
DockTileObject::DockTileObject() : binder_(MakeScriptBinder(Members::kTable, this)) {}

CefRefPtr<CefV8Value> DockTileObject::CreateScriptValue() { return binder_->CreateObject(); }

void DockTileObject::SetUnreadCount(const CefRefPtr<CefV8Value>& value) {
  bool empty = !value || value->IsNull() || value->IsUndefined();
  unread_count_ = empty ? CefString() : value->GetStringValue();
  // The badge gets both the UTF-8 text and its parsed count on every write, including a write that
  // empties the text.
  DockTile::Default().SetBadge(ToUtf8(unread_count_), BadgeCount(unread_count_.ToString16()));
}

void DockTileObject::ResetForTesting() {
  // Only the stored strings are reset; the dock tile keeps whatever badge it was last given.
  unread_count_ = CefString();
  overlay_icon_ = CefString();
}

}  // namespace nimbral
