#pragma once

#include <memory>

#include "bridge/host/CefV8.h"

namespace nimbral {

template <class Self>
class ScriptBinder;

// `app.dockIcon`: the badge text (`unreadCount`) and the overlay icon. One
// instance for the process; every write of `unreadCount` relabels the badge.
class DockTileObject {
 public:
  static DockTileObject* GetInstance();

  CefRefPtr<CefV8Value> CreateScriptValue();
  const CefString& unread_count_text() const { return unread_count_; }
  // null or undefined empties the text; anything else stores its string form.
  void SetUnreadCount(const CefRefPtr<CefV8Value>& value);
  void ResetForTesting();

 private:
  struct Members;
  DockTileObject();

  CefString overlay_icon_;
  CefString unread_count_;
  std::shared_ptr<ScriptBinder<DockTileObject>> binder_;
};

}  // namespace nimbral
