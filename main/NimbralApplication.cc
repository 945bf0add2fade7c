#include "main/NimbralApplication.h"

#include "main/AppQuitProtocol.h"

namespace nimbral {

NimbralApplication* NimbralApplication::SharedApplication() {
  static NimbralApplication* application = new NimbralApplication();
  return application;
}

void NimbralApplication::terminate() {
  if (quit_) quit_->QuitApp();
  StartTermination();
}

void NimbralApplication::quitAndTerminate() {
  if (!quit_) return;
  quit_->QuitApp();
  quit_->Terminate();
}

void NimbralApplication::StartTermination() {
  if (terminating_) return;
  if (!delegate_) return EndMainLoop();
  TerminateReply reply = delegate_->ApplicationShouldTerminate();
  if (terminating_) return;  // ended meanwhile (the delegate replied yes)
  if (reply == TerminateReply::kTerminateNow) return EndMainLoop();
  awaiting_reply_ = true;
}

void NimbralApplication::replyToApplicationShouldTerminate(bool should_terminate) {
  awaiting_reply_ = false;
  if (should_terminate) EndMainLoop();
}

void NimbralApplication::MainWindowClosed() {
  if (terminating_ || !quit_ || quit_->IsExiting()) return;
  quit_->Terminate();
}

void NimbralApplication::EndMainLoop() {
  if (terminating_) return;
  terminating_ = true;
  awaiting_reply_ = false;
  if (end_main_loop_) end_main_loop_();
}

void NimbralApplication::ResetForTesting() {
  awaiting_reply_ = false;
  terminating_ = false;
  delegate_ = nullptr;
  quit_ = nullptr;
  end_main_loop_ = nullptr;
}

}  // namespace nimbral
