#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bridge/host/CefV8.h"

namespace nimbral {

class WorkerThread;

// Runs interactive screen captures one after another on a thread of their
// own, so that a capture waiting for the user holds up no other background
// work, and hands each result back on the UI thread: in the order the
// captures were asked for, one delivery at a time (a delivery that runs the
// main loop, a dialog say, does not let the next one start inside it).
class CaptureService {
 public:
  // Produces one capture: true and the PNG bytes, or false (cancelled, failed).
  using Capturer = std::function<bool(std::string* png)>;
  // Runs on the UI thread: the PNG image as Base64, or empty for none.
  using Delivery = std::function<void(const std::string& base64_png)>;

  static CaptureService* GetInstance();

  // Queues a capture behind the ones still running.
  void Capture(Delivery delivery);

  // The tool of NIMBRAL_CAPTURE_COMMAND; else, in a Wayland session, the
  // desktop portal when one is set; else the first installed screenshot tool.
  bool CaptureWithDesktopTool(std::string* png) const;
  // The desktop portal's capture (set at start-up; it blocks, which is fine on
  // the capture thread).
  void set_portal_capturer(Capturer capturer) { portal_capturer_ = std::move(capturer); }
  // Replaces the capturer (tests); nullptr restores the desktop tool.
  void set_capturer_for_testing(Capturer capturer);

 private:
  CaptureService();
  // On the UI thread: files the result of capture `ticket` and delivers every
  // result whose turn has come.
  void Finish(uint64_t ticket, std::string base64_png);
  void DeliverInOrder();

  Capturer capturer_;
  uint64_t next_ticket_ = 0;
  uint64_t next_delivery_ = 0;
  bool delivering_ = false;
  std::map<uint64_t, Delivery> deliveries_;  // by ticket, waiting for a result
  std::map<uint64_t, std::string> results_;  // by ticket, waiting for their turn
  Capturer portal_capturer_;
  std::unique_ptr<WorkerThread> thread_;
};

// `app.capture` for one context: the function `screen(callback)`.
CefRefPtr<CefV8Value> CreateCaptureObject();

}  // namespace nimbral
