#include "core/ToasterModel.h"

#include "core/NimbralSwitches.h"
#include "core/ToasterController.h"

namespace nimbral {

const char kUnableToDisplay[] = "Unable to display.";

namespace {

int32_t g_last_sequence_number = 0;

}  // namespace

ToasterModelBase::ToasterModelBase(std::shared_ptr<ToastNotification> notification,
                                   std::shared_ptr<ToasterView> view)
    : sequence_number_(++g_last_sequence_number),
      notification_(std::move(notification)),
      view_(std::move(view)) {
  NIMBRAL_TRACE(kTraceToaster) << "ToasterModelBase created - title: " << LogTail();
}

ToasterModelBase::~ToasterModelBase() {
  NIMBRAL_TRACE(kTraceToaster) << "ToasterModelBase destroyed - title: " << LogTail();
  view_.reset();
  notification_.reset();
}

std::string ToasterModelBase::LogTail() const { return Title() + "  replaceId: " + ReplaceId(); }

bool ToasterModelBase::Prepare() {
  if (display_ms_ == 0) display_ms_ = GetToastSettings().display_ms;
  return view_ != nullptr;
}

void ToasterModelBase::Clicked(const std::string& activation_token) {
  if (answered_) return;
  answered_ = true;
  NIMBRAL_TRACE(kTraceToaster) << "ToasterModelBase Clicked - title: " << LogTail();
  if (notification_) notification_->Clicked(activation_token);
}

void ToasterModelBase::Closed(bool by_user) {
  if (answered_) return;
  answered_ = true;
  NIMBRAL_TRACE(kTraceToaster) << "ToasterModelBase Closed - title: " << LogTail();
  if (notification_) notification_->Closed(by_user);
}

void ToasterModelBase::Displayed() {
  if (!answered_ && notification_) notification_->Displayed();
}

void ToasterModelBase::Failed() {
  if (answered_) return;
  answered_ = true;
  if (notification_) notification_->Error(kUnableToDisplay);
}

std::string ToasterModelBase::IconUrl() const {
  return notification_ ? notification_->IconUrl() : std::string();
}

std::string ToasterModelBase::Title() const {
  return notification_ ? notification_->Title() : std::string();
}

std::string ToasterModelBase::Body() const {
  return notification_ ? notification_->Body() : std::string();
}

std::string ToasterModelBase::ReplaceId() const {
  return notification_ ? notification_->ReplaceId() : std::string();
}

bool ToasterModelBase::RequiresInteraction() const {
  return notification_ && notification_->RequiresInteraction();
}

void ToasterModelBase::LoadIcon(std::function<void(const std::string& bytes)> done) {
  if (!notification_) return done(std::string());
  notification_->LoadIcon(std::move(done));
}

void ToasterModelBase::ResetSequenceForTesting() { g_last_sequence_number = 0; }

}  // namespace nimbral
