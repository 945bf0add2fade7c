#include "api/DockTileObject.h"

#include "api/BridgeUtil.h"
#include "core/BadgeCount.h"
#include "platform/DockTile.h"

namespace nimbral {
namespace {

enum DockTileMember { kOverlayIcon, kUnreadCount };
const MemberEntry kDockTileMembers[] = {
    {"overlayIcon", kMemberReadWriteProperty},
    {"unreadCount", kMemberReadWriteProperty},
};

}  // namespace

class DockTileObject::Accessor : public CefV8Accessor {
 public:
  explicit Accessor(DockTileObject* tile) : tile_(tile) {}

  bool Get(const CefString& name, const CefRefPtr<CefV8Value> object, CefRefPtr<CefV8Value>& retval,
           CefString& exception) override {
    switch (FindMember(kDockTileMembers, 2, ToUtf8(name).c_str())) {
      case kOverlayIcon:
        retval = CefV8Value::CreateString(tile_->overlay_icon_);
        return true;
      case kUnreadCount:
        retval = CefV8Value::CreateInt(BadgeCount(tile_->unread_count_.ToString16()));
        return true;
      default:
        return false;
    }
  }

  bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
           const CefRefPtr<CefV8Value> value, CefString& exception) override {
    switch (FindMember(kDockTileMembers, 2, ToUtf8(name).c_str())) {
      case kOverlayIcon:
        return true;  // accepted; overlay icons are not drawn
      case kUnreadCount:
        tile_->SetUnreadCount(value);
        return true;
      default:
        return false;
    }
  }

 private:
  DockTileObject* tile_;
};

DockTileObject* DockTileObject::GetInstance() {
  static DockTileObject* instance = new DockTileObject();  // kept until exit
  return instance;
}

DockTileObject::DockTileObject() : accessor_(std::make_shared<Accessor>(this)) {}

CefRefPtr<CefV8Value> DockTileObject::CreateScriptValue() {
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(accessor_);
  AddMembers(object, kDockTileMembers, 2, nullptr);
  return object;
}

void DockTileObject::SetUnreadCount(const CefRefPtr<CefV8Value>& value) {
  bool empty = !value || value->IsNull() || value->IsUndefined();
  unread_count_ = empty ? CefString() : value->GetStringValue();
  DockTile::Default().SetBadge(ToUtf8(unread_count_), BadgeCount(unread_count_.ToString16()));
}

void DockTileObject::ResetForTesting() {
  unread_count_ = CefString();
  overlay_icon_ = CefString();
}

}  // namespace nimbral
