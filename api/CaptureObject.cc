#include "api/CaptureObject.h"

#include <cstdlib>
#include <vector>

#include "api/BridgeUtil.h"
#include "api/CefV8Callback.h"
#include "core/Base64.h"
#include "core/NimbralSwitches.h"
#include "core/ScreenCaptureTool.h"
#include "engine/Tasks.h"
#include "engine/WorkerThread.h"

namespace nimbral {
namespace {

const char* const kCaptureNames[] = {"screen"};

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Serves app.capture.screen; holds no state.
class CaptureHandler : public CefV8Handler {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    if (FindName(kCaptureNames, 1, ToUtf8(name).c_str()) != 0) return false;
    if (arguments.size() != 1) {
      SetException(exception, kInvalidArgumentCount);
    } else if (!arguments[0]->IsFunction()) {
      SetException(exception, kInvalidArgumentType);
    } else {
      auto callback =
          std::make_shared<CefV8Callback>(CefV8Context::GetCurrentContext(), arguments[0]);
      CaptureService::GetInstance()->Capture([callback](const std::string& base64_png) {
        CefRefPtr<CefV8Value> image = base64_png.empty()
                                          ? CefV8Value::CreateNull()
                                          : CefV8Value::CreateString(MakeString(base64_png));
        CefRefPtr<CefV8Value> ignored;
        CefString thrown;
        callback->Call({image}, ignored, thrown);
      });
    }
    return true;
  }
};

}  // namespace

CaptureService* CaptureService::GetInstance() {
  static CaptureService* instance = new CaptureService();  // kept until exit
  return instance;
}

CaptureService::CaptureService() : capturer_(&CaptureService::CaptureWithDesktopTool) {}

bool CaptureService::CaptureWithDesktopTool(std::string* png) {
  std::vector<std::string> command =
      FindCaptureCommand(EnvironmentValue(kCaptureCommandVariable), EnvironmentValue("PATH"));
  return RunCaptureTool(command, png);
}

void CaptureService::set_capturer_for_testing(Capturer capturer) {
  capturer_ = capturer ? std::move(capturer) : &CaptureService::CaptureWithDesktopTool;
}

void CaptureService::Capture(Delivery delivery) {
  if (!thread_) {
    thread_ = std::make_unique<WorkerThread>();
    thread_->Start();
  }
  NIMBRAL_TRACE(kTraceApp) << "CaptureObject::screen";
  Capturer capturer = capturer_;
  thread_->PostTask([capturer, delivery]() {
    std::string png;
    std::string base64 = capturer(&png) && !png.empty() ? Base64Encode(png) : std::string();
    PostTask(ThreadId::kUI, [delivery, base64]() { delivery(base64); });
  });
}

CefRefPtr<CefV8Value> CreateCaptureObject() {
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr);
  AddNames(object, kCaptureNames, 1, std::make_shared<CaptureHandler>());
  return object;
}

}  // namespace nimbral
