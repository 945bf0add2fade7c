#include "api/CaptureObject.h"

#include <cstdlib>
#include <vector>

#include "api/CefV8Callback.h"
#include "api/ScriptBinding.h"
#include "bridge/protocol/WireValue.h"
#include "core/Base64.h"
#include "core/NimbralSwitches.h"
#include "core/ScreenCaptureTool.h"
#include "engine/Tasks.h"
#include "engine/WorkerThread.h"

namespace nimbral {
namespace {

// The longest image text a callback can get: one message carries the text and
// the call around it (ids, the argument list), which takes far less than this.
constexpr size_t kCallOverheadBytes = 4096;
constexpr size_t kMaxCaptureTextBytes = wire::kMaxFrameBytes - kCallOverheadBytes;

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The callback's argument: the image as Base64 text, or null. An image whose
// text cannot cross to the page in one message gets null and one log line,
// so that the callback still runs exactly once.
CefRefPtr<CefV8Value> CaptureResultValue(const std::string& base64_png) {
  if (base64_png.empty()) return CefV8Value::CreateNull();
  if (base64_png.size() > kMaxCaptureTextBytes) {
    NIMBRAL_LOG(kLogWarning) << "CaptureObject::screen the image is " << base64_png.size()
                             << " bytes as Base64, more than the bridge's message limit of "
                             << wire::kMaxFrameBytes << " bytes (16 MB); the callback gets null";
    return CefV8Value::CreateNull();
  }
  return CefV8Value::CreateString(MakeString(base64_png));
}

// screen(callback): the callback gets the captured image.
void Screen(NoState&, ScriptCall& call) {
  auto callback = std::make_shared<CefV8Callback>(CefV8Context::GetCurrentContext(), call[0]);
  CaptureService::GetInstance()->Capture([callback](const std::string& base64_png) {
    CefRefPtr<CefV8Value> ignored;
    CefString thrown;
    callback->Call({CaptureResultValue(base64_png)}, ignored, thrown);
  });
}

constexpr ScriptMember<NoState> kCaptureMembers[] = {
    ScriptMember<NoState>::Function("screen", Exactly(ArgType::kFunction), &Screen),
};
static_assert(IsSortedTable(kCaptureMembers), "sorted by name");

}  // namespace

CaptureService* CaptureService::GetInstance() {
  static CaptureService* instance = new CaptureService();  // kept until exit
  return instance;
}

CaptureService::CaptureService() { set_capturer_for_testing(nullptr); }

bool CaptureService::CaptureWithDesktopTool(std::string* png) const {
  const std::string configured = EnvironmentValue(kCaptureCommandVariable);
  // X11 tools cannot see a Wayland session's windows.
  if (configured.empty() && !EnvironmentValue("WAYLAND_DISPLAY").empty() && portal_capturer_) {
    return portal_capturer_(png);
  }
  return RunCaptureTool(FindCaptureCommand(configured, EnvironmentValue("PATH")), png);
}

void CaptureService::set_capturer_for_testing(Capturer capturer) {
  if (!capturer) {
    capturer = [this](std::string* png) { return CaptureWithDesktopTool(png); };
  }
  capturer_ = std::move(capturer);
}

void CaptureService::Capture(Delivery delivery) {
  if (!thread_) {
    thread_ = std::make_unique<WorkerThread>();
    thread_->Start();
  }
  NIMBRAL_TRACE(kTraceApp) << "CaptureObject::screen";
  const uint64_t ticket = next_ticket_++;
  deliveries_[ticket] = std::move(delivery);
  Capturer capturer = capturer_;
  thread_->PostTask([this, capturer, ticket]() {
    std::string png;
    std::string base64 = capturer(&png) && !png.empty() ? Base64Encode(png) : std::string();
    PostTask(ThreadId::kUI, [this, ticket, base64 = std::move(base64)]() mutable {
      Finish(ticket, std::move(base64));
    });
  });
}

void CaptureService::Finish(uint64_t ticket, std::string base64_png) {
  results_[ticket] = std::move(base64_png);
  DeliverInOrder();
}

void CaptureService::DeliverInOrder() {
  if (delivering_) return;  // the delivery running now goes on with the next one
  delivering_ = true;
  for (auto result = results_.find(next_delivery_); result != results_.end();
       result = results_.find(next_delivery_)) {
    std::string base64_png = std::move(result->second);
    results_.erase(result);
    auto delivery = deliveries_.find(next_delivery_++);
    if (delivery == deliveries_.end()) continue;
    Delivery deliver = std::move(delivery->second);
    deliveries_.erase(delivery);
    deliver(base64_png);
  }
  delivering_ = false;
}

CefRefPtr<CefV8Value> CreateCaptureObject() {
  static auto binder = MakeScriptBinder(kCaptureMembers, NoState::Instance());
  return binder->CreateObject();
}

}  // namespace nimbral
