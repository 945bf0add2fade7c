#include "main/ValidityCheck.h"

#include <vector>

#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"

namespace nimbral {

const char ValidityCheck::kOfflinePageUrl[] = "app://nonet/content.html";

bool ValidityCheck::Start(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame,
                          std::function<void()> on_valid) {
  if (!frame->IsMain() || checked_ || frame->GetURL() == kOfflinePageUrl) return false;
  checked_ = true;
  if (expected_id_.empty()) return false;
  std::weak_ptr<Frame> weak_frame = frame;
  frame->ReadHeadAttributes({"data-validityId", "validityId"},
                            [this, weak_frame, on_valid](const std::vector<std::string>& values) {
                              std::shared_ptr<Frame> frame = weak_frame.lock();
                              if (!frame || values.size() != 2) return;
                              Visit(frame, values[0].empty() ? values[1] : values[0], on_valid);
                            });
  return true;
}

void ValidityCheck::Visit(const std::shared_ptr<Frame>& frame, const std::string& found,
                          const std::function<void()>& on_valid) {
  NIMBRAL_TRACE(kTraceApp) << "ClientHandler::Visitor::Visit";
  NIMBRAL_TRACE(kTraceApp) << "Found a Validity Id of " << found;
  NIMBRAL_TRACE(kTraceApp) << "Expecting a Validity Id of " << expected_id_;
  if (found.empty() || expected_id_.empty() || found != expected_id_) {
    NIMBRAL_TRACE(kTraceApp) << "Loading no network page on validityId mismatch...";
    checked_ = false;
    frame->LoadURL(kOfflinePageUrl);
    return;
  }
  PostTask(ThreadId::kUI, on_valid);
}

}  // namespace nimbral
