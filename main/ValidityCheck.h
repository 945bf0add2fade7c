#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/Browser.h"

namespace nimbral {

// Checks that the main page is really the web application's own: its head
// element must carry the configured identifier (`data-validityId`, else
// `validityId`). A page without it is replaced by the offline page, and the
// next main page is checked again. The attributes are read in a script world
// of the host's own, so page script cannot fake them. UI thread.
class ValidityCheck {
 public:
  static const char kOfflinePageUrl[];

  // `expected_id` empty: no page is checked.
  explicit ValidityCheck(std::string expected_id) : expected_id_(std::move(expected_id)) {}

  // A main-frame load has ended. True when the page is being checked: the
  // check then calls `on_valid` itself when it passes. False: go on at once.
  bool Start(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame,
             std::function<void()> on_valid);

  bool checked() const { return checked_; }

 private:
  void Visit(const std::shared_ptr<Frame>& frame, const std::string& found,
             const std::function<void()>& on_valid);

  std::string expected_id_;
  bool checked_ = false;
};

}  // namespace nimbral
