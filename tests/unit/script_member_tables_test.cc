#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "api/AppObject.h"
#include "api/AuthObject.h"
#include "api/CaptureObject.h"
#include "api/DebugConsoleObject.h"
#include "api/DockTileObject.h"
#include "api/EventObject.h"
#include "api/MenuObject.h"
#include "api/NetworkObject.h"
#include "api/NotificationCenterObject.h"
#include "api/NotificationsObject.h"
#include "api/RelayObject.h"
#include "api/ScriptBinding.h"
#include "api/SystemObject.h"
#include "api/ToastWindowObject.h"
#include "api/ULOLoggerObject.h"
#include "api/WindowObject.h"

// Each script object's declared member table against the members its tests
// and pages use. A member is written `name()` for a function, `name=` for a
// read-write property and `name` for a read-only one.

namespace nimbral {
namespace {

// A main-frame context whose global object has the notification centre's
// hook, which keeps the native object it is handed.
class HookContext : public CefV8Context, public CefV8Handler {
 public:
  HookContext() : global_(CefV8Value::CreateObject(nullptr)) {
    frame_.is_main = true;
    frame_.url = "https://chat.example/";
  }
  void SetHook(CefRefPtr<CefV8Handler> handler) {
    global_->DeleteValue(kNotificationCenterHook);
    if (handler) {
      global_->SetValue(kNotificationCenterHook, CefV8Value::CreateFunction("hook", handler),
                        V8_PROPERTY_ATTRIBUTE_NONE);
    }
  }
  CefRefPtr<CefV8Value> GetGlobal() override { return global_; }
  const ScriptFrame& GetFrame() const override { return frame_; }
  bool IsValid() const override { return true; }
  bool IsSame(CefRefPtr<CefV8Context> that) const override { return that.get() == this; }
  bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>&, CefString&) override {
    if (!arguments.empty()) handed = arguments[0];
    return true;
  }

  CefRefPtr<CefV8Value> handed;

 private:
  ScriptFrame frame_;
  CefRefPtr<CefV8Value> global_;
};

CefRefPtr<CefV8Value> NotificationCenterValue() {
  auto context = std::make_shared<HookContext>();
  context->SetHook(context);
  NotificationCenterObject::Install(context);
  context->SetHook(nullptr);  // no cycles through the context
  return std::move(context->handed);
}

CefRefPtr<CefV8Value> RelayValue() {
  ScriptFrame frame;
  frame.is_main = true;
  CefRefPtr<CefV8Value> global = CefV8Value::CreateObject(nullptr);
  RelayObject::Install(frame, global);
  return global->GetValue("relayMessage");
}

CefRefPtr<CefV8Value> WindowValue() {
  static auto* window = new std::shared_ptr<WindowObjectImpl>(
      std::make_shared<WindowObjectImpl>(nullptr, nullptr));  // kept: objects point to it
  return (*window)->CreateScriptObject();
}

std::string Written(const ScriptMemberInfo& member) {
  switch (member.kind) {
    case kMemberFunction:
      return member.name + "()";
    case kMemberReadWriteProperty:
      return member.name + "=";
    default:
      return member.name;
  }
}

std::vector<std::string> Split(const std::string& members) {
  std::istringstream in(members);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// How the created script object declares a property, written as above.
std::string Registered(const CefV8Value::Property& property) {
  const std::string name = property.key.ToString();
  if (!property.is_accessor) {
    return property.value && property.value->IsFunction() ? name + "()" : name + " (a value)";
  }
  return property.attribute & V8_PROPERTY_ATTRIBUTE_READONLY ? name : name + "=";
}

struct ObjectCase {
  const char* object;
  std::function<CefRefPtr<CefV8Value>()> create;
  const char* members;
};

TEST(ScriptMemberTablesTest, EveryObjectDeclaresTheMembersItsPagesUse) {
  const ObjectCase cases[] = {
      {"app", [] { return AppObjectImpl::GetInstance()->CreateScriptObject(); },
       "addInternalUrl() appWindows autolaunch= blankWindowUrl= calc() clientArgs dockIcon "
       "dockMenu info log() mainUrl menu= name removeInternalUrl() setNotificationOptions() "
       "terminate() validityId"},
      {"app.info", [] { return CreateInfoObject(); }, "name update version"},
      {"app.info.update", [] { return CreateInfoObject()->GetValue("update"); },
       "install() version"},
      {"app.auth", [] { return AuthObject::GetInstance()->CreateScriptObject(); },
       "clientLogin() hostTimeDelta= load() migratorLogin() save() setDevId() setHostTime() "
       "setSigningInfo() signUrl() token"},
      {"app.capture", [] { return CreateCaptureObject(); }, "screen()"},
      {"app.jsonConsole", [] { return DebugConsoleObject::GetInstance()->CreateScriptObject(); },
       "config() configEx() log() open()"},
      {"app.dockIcon", [] { return DockTileObject::GetInstance()->CreateScriptValue(); },
       "overlayIcon= unreadCount="},
      {"app.events", [] { return CreateEventObject(); }, "fire() register() unregister()"},
      {"menu", [] { return MenuObject::Create(Menu::Create(std::string()))->CreateScriptValue(); },
       "deleteItemByIndex() deleteItemByTag() icon= insertItemByIndex() insertItemByTag() "
       "itemByIndex() itemByTag() itemCount items= update() updateRadioGroupByIndex() "
       "updateRadioGroupByTag()"},
      {"app.network", [] { return NetworkObject::GetInstance()->CreateScriptObject(); },
       "addCheckHosts() available removeCheckHosts()"},
      {"notification centre", &NotificationCenterValue, "cancel() permission() show()"},
      {"app.notifications", [] { return NotificationsObject::CreateScriptObject(); },
       "setOptions()"},
      {"relayMessage", &RelayValue, "onreply= reply()"},
      {"app.system", [] { return SystemObject::GetInstance()->CreateScriptObject(); },
       "displays idleTimeoutSeconds= openExternal() openSounds() readyToSleep() registerHotKey() "
       "registerProtocol() settings trackInfo unregisterHotKey() unregisterProtocol()"},
      {"toastWindow", [] { return ToastWindowObject::CreateScriptObject(); },
       "clicked() closed() displayed() getConfig()"},
      {"app.ULOLogger", [] { return ULOLoggerObject::GetInstance()->CreateScriptObject(); },
       "config() deleteAllLogs() deleteLog() hasLog() logMessage() logStateMessage() openLog() "
       "openLogFolder() writeStyleSheet()"},
      {"appWindow", &WindowValue,
       "autoSnapToEdgeThreshold= bringToForeground() center() cloak() close() createMenu() "
       "deminiaturize() display fitToScreen() height isActive= isEnabled= isMiniaturized= "
       "isOwned= isRectVisibleToUser() isVisible= isZoomed= menu= miniaturize() moveTo() name= "
       "onclose= oncontextmenu= onmove= resizeBy() resizeTo() setExtraPixels() setMenuCallbacks() "
       "setMinContentSize() setStandardSize() showPopupMenu() signal() systemTray title= width x "
       "y zoom()"},
  };
  for (const ObjectCase& c : cases) {
    SCOPED_TRACE(c.object);
    CefRefPtr<CefV8Value> object = c.create();
    ASSERT_TRUE(object);
    const ScriptBinding* binding = ScriptBinding::Of(object);
    ASSERT_NE(binding, nullptr) << "not made by a binder";
    std::vector<std::string> declared;
    for (const ScriptMemberInfo& member : binding->DescribeMembers()) {
      declared.push_back(Written(member));
    }
    EXPECT_EQ(declared, Split(c.members)) << "the declared table";
    // The object carries exactly the declared members, in table order (the
    // order pages see when they enumerate it).
    std::vector<std::string> registered;
    for (const CefV8Value::Property& property : object->properties()) {
      registered.push_back(Registered(property));
    }
    EXPECT_EQ(registered, declared) << "the registered members";
  }
}

TEST(ScriptMemberTablesTest, ArgumentChecksCountFirstThenEachTypeInOrder) {
  const CefRefPtr<CefV8Value> i = CefV8Value::CreateInt(1);
  const CefRefPtr<CefV8Value> s = CefV8Value::CreateString("s");
  const CefRefPtr<CefV8Value> o = CefV8Value::CreateObject(nullptr);
  const CefRefPtr<CefV8Value> a = CefV8Value::CreateArray();
  const char* count = kInvalidArgumentCount;
  const char* type = kInvalidArgumentType;
  const struct {
    ArgCheck check;
    CefV8ValueList arguments;
    const char* error;
  } cases[] = {
      {NoCheck(), {s, s, s}, nullptr},
      {Exactly(ArgType::kString), {}, count},
      {Exactly(ArgType::kString), {i, i}, count},  // the count wins over the types
      {Exactly(ArgType::kString), {i}, type},
      {Exactly(ArgType::kString, ArgType::kInt), {s, s}, type},
      {Exactly(ArgType::kAny, ArgType::kAny), {i, s}, nullptr},
      {Between(1, 2, ArgType::kObject, ArgType::kInt), {a}, nullptr},  // arrays are objects
      {Between(1, 2, ArgType::kObject, ArgType::kInt), {o, s}, type},
      {Between(1, 2, ArgType::kObject, ArgType::kInt), {o, i, i}, count},
      {AtLeast(2, ArgType::kInt, ArgType::kInt), {i, i, s, o}, nullptr},  // the rest unchecked
      {AtLeast(2, ArgType::kInt, ArgType::kInt), {i}, count},
      {Exactly(ArgType::kIntOrArray), {a}, nullptr},
      {Exactly(ArgType::kIntOrArray), {o}, type},
      {Exactly(ArgType::kFunction), {o}, type},
  };
  for (size_t n = 0; n < sizeof(cases) / sizeof(cases[0]); ++n) {
    EXPECT_EQ(CheckArguments(cases[n].check, cases[n].arguments), cases[n].error) << "case " << n;
  }
}

}  // namespace
}  // namespace nimbral
