/*
 * Gives each main frame's notification centre its native side. Install() finds the page's hook
 * function, builds a binder that owns a PageCenter for that context, and calls the hook with the
 * resulting object. The script members forward to PageCenter, which wraps show() arguments into a
 * CenterNotification and hands it to the delegate set by SetNotificationCenterDelegate. The
 * notification posts its display, error, close and click events back through the page's dispatch
 * function on a later UI task. Handles map weakly to notifications, so the presenter alone decides
 * how long they live.
 */
#include "api/NotificationCenterObject.h"

#include <map>

#include "api/CefV8Callback.h"
#include "api/ScriptBinding.h"
#include "core/NimbralSwitches.h"
#include "engine/CrossOriginList.h"
#include "engine/Tasks.h"

namespace nimbral {

const char kNotificationCenterHook[] = "__nimbralNotificationCenter";

namespace {

// Null until set; without it, permission always reads as not allowed and show() reports an error.
NotificationCenterDelegate* g_delegate = nullptr;

// Event names the page's dispatcher knows.
const char kDisplayEvent[] = "display";
const char kErrorEvent[] = "error";
const char kCloseEvent[] = "close";
const char kClickEvent[] = "click";

// What show() describes.
struct NotificationData {
  bool is_html = false;
  std::string url;
  std::string icon_url;
  std::string title;
  std::string body;
  std::string replace_id;
};

// One notification of the centre: its events go to the page's dispatcher,
// after the call that caused them has returned, as a browser's events do.
class CenterNotification : public Notification {
 public:
  CenterNotification(NotificationData data, std::shared_ptr<CefV8Callback> dispatch)
      : data_(std::move(data)), dispatch_(std::move(dispatch)) {}

  bool IsHTML() const override { return data_.is_html; }
  std::string GetURL() const override { return data_.url; }
  std::string GetIconURL() const override { return data_.icon_url; }
  std::string GetTitle() const override { return data_.title; }
  std::string GetBody() const override { return data_.body; }
  std::string GetReplaceId() const override { return data_.replace_id; }

  void DispatchDisplayEvent() override { Post(kDisplayEvent, CefV8Value::CreateUndefined()); }
  void DispatchErrorEvent(const std::string& message) override {
    Post(kErrorEvent, CefV8Value::CreateString(MakeString(message)));
  }
  void DispatchCloseEvent(bool by_user) override {
    Post(kCloseEvent, CefV8Value::CreateBool(by_user));
  }
  void DispatchClickEvent() override { Post(kClickEvent, CefV8Value::CreateUndefined()); }

 private:
  // Only the callback pointer, the type name and the detail go into the task, so the event still
  // reaches the page after this notification is gone; the call's result and exception are
  // discarded.
  void Post(const char* type, CefRefPtr<CefV8Value> detail) {
    std::shared_ptr<CefV8Callback> dispatch = dispatch_;
    std::string name = type;
    PostTask(ThreadId::kUI, [dispatch, name, detail]() {
      CefRefPtr<CefV8Value> ignored;
      CefString exception;
      dispatch->Call({CefV8Value::CreateString(MakeString(name)), detail}, ignored, exception);
    });
  }

  NotificationData data_;
  std::shared_ptr<CefV8Callback> dispatch_;
};

// A missing, undefined or null argument reads as an empty string; anything else goes through
// GetStringValue.
std::string StringArgument(const CefV8ValueList& arguments, size_t index) {
  return index < arguments.size() && !arguments[index]->IsUndefined() && !arguments[index]->IsNull()
             ? ToUtf8(arguments[index]->GetStringValue())
             : std::string();
}

// The native side of one context's centre. Notifications are known by the
// handles the page's script gives them.
class PageCenter {
 public:
  explicit PageCenter(CefRefPtr<CefV8Context> context)
      : page_id_(context->GetFrame().page_id),
        origin_(OriginOf(context->GetFrame().GetURL())),
        context_(context) {}

  int Permission() const {
    // Asks the delegate on each call, using the page id and origin taken when the context was set
    // up.
    return g_delegate ? g_delegate->CheckPermission(page_id_, origin_) : kNotificationNotAllowed;
  }

  // show(handle, isHtml, iconUrl, title, body, replaceId, url, dispatch)
  bool Show(const CefV8ValueList& arguments) {
    // Needs exactly eight arguments, with an integer handle first and the dispatch function last;
    // otherwise nothing is stored or shown.
    if (arguments.size() != 8 || !arguments[0]->IsInt() || !arguments[7]->IsFunction()) {
      return false;
    }
    NotificationData data;
    data.is_html = arguments[1]->GetBoolValue();
    data.icon_url = StringArgument(arguments, 2);
    data.title = StringArgument(arguments, 3);
    data.body = StringArgument(arguments, 4);
    data.replace_id = StringArgument(arguments, 5);
    data.url = StringArgument(arguments, 6);
    auto notification = std::make_shared<CenterNotification>(
        std::move(data), std::make_shared<CefV8Callback>(context_, arguments[7]));
    int32_t handle = arguments[0]->GetIntValue();
    // Drops the handles whose notification the presenter has already released, then stores the new
    // one; a reused handle overwrites the earlier entry.
    ForgetEnded();
    shown_[handle] = notification;
    // The entry is stored even without a delegate, but only the local pointer holds the
    // notification, so it expires once this call returns; the error event still arrives through
    // its own posted task.
    if (!g_delegate) {
      notification->DispatchErrorEvent("Unable to display.");
      return false;
    }
    return g_delegate->Show(page_id_, notification, false);
  }

  void Cancel(int32_t handle) {
    auto found = shown_.find(handle);
    if (found == shown_.end()) return;
    // Locks before erasing, so an unknown or already released handle does nothing; the delegate is
    // asked to withdraw only a live notification.
    std::shared_ptr<Notification> notification = found->second.lock();
    shown_.erase(found);
    if (notification && g_delegate) g_delegate->Show(page_id_, notification, true);
  }

 private:
  void ForgetEnded() {
    for (auto it = shown_.begin(); it != shown_.end();) {
      it = it->second.expired() ? shown_.erase(it) : std::next(it);
    }
  }

  uint64_t page_id_;
  std::string origin_;
  CefRefPtr<CefV8Context> context_;
  // The host's presenter keeps what it shows; a handle is forgotten with it.
  std::map<int32_t, std::weak_ptr<Notification>> shown_;
};

using CenterMember = ScriptMember<PageCenter>;
constexpr CenterMember kCenterMembers[] = {
    CenterMember::Function("cancel",
                           [](PageCenter& center, ScriptCall& call) {
                             if (call.size() > 0 && call[0]->IsInt()) center.Cancel(call.Int(0));
                           }),
    CenterMember::Function("permission",
                           [](PageCenter& center, ScriptCall& call) {
                             call.Return(CefV8Value::CreateInt(center.Permission()));
                           }),
    CenterMember::Function("show",
                           [](PageCenter& center, ScriptCall& call) {
                             call.Return(CefV8Value::CreateBool(center.Show(call.arguments)));
                           }),
};
static_assert(IsSortedTable(kCenterMembers), "sorted by name");

// One context's centre and the binder that serves it.
class CenterBinder : public ScriptBinder<PageCenter> {
 public:
  explicit CenterBinder(CefRefPtr<CefV8Context> context)
      : ScriptBinder(kCenterMembers, &center_), center_(std::move(context)) {}

 private:
  PageCenter center_;
};

}  // namespace

void SetNotificationCenterDelegate(NotificationCenterDelegate* delegate) { g_delegate = delegate; }

void NotificationCenterObject::Install(CefRefPtr<CefV8Context> context) {
  // Only main frames get a centre, and only when the page's script has defined the hook as a
  // function.
  if (!context || !context->GetFrame().IsMain()) return;
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  CefRefPtr<CefV8Value> hook = global ? global->GetValue(kNotificationCenterHook) : nullptr;
  if (!hook || !hook->IsFunction()) return;
  CefRefPtr<CefV8Value> native = std::make_shared<CenterBinder>(context)->CreateObject();
  CefRefPtr<CefV8Value> ignored;
  CefString exception;
  // The hook's return value and exception string are received into locals and never examined.
  hook->ExecuteFunctionWithContext(context, nullptr, {native}, ignored, exception, false);
}

}  // namespace nimbral
