#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/CefV8.h"

namespace nimbral {

class WorkerThread;

// Runs interactive screen captures one after another on a thread of their
// own, so that a capture waiting for the user holds up no other background
// work, and hands each result back on the UI thread.
class CaptureService {
 public:
  // Produces one capture: true and the PNG bytes, or false (cancelled, failed).
  using Capturer = std::function<bool(std::string* png)>;
  // Runs on the UI thread: the PNG image as Base64, or empty for none.
  using Delivery = std::function<void(const std::string& base64_png)>;

  static CaptureService* GetInstance();

  // Queues a capture behind the ones still running.
  void Capture(Delivery delivery);

  // The tool of NIMBRAL_CAPTURE_COMMAND or the first installed screenshot tool.
  static bool CaptureWithDesktopTool(std::string* png);
  // Replaces the capturer (tests); nullptr restores the desktop tool.
  void set_capturer_for_testing(Capturer capturer);

 private:
  CaptureService();

  Capturer capturer_;
  std::unique_ptr<WorkerThread> thread_;
};

// `app.capture` for one context: the function `screen(callback)`.
CefRefPtr<CefV8Value> CreateCaptureObject();

}  // namespace nimbral
