#pragma once

#include <functional>
#include <memory>
#include <string>

namespace nimbral {

// How the result of an update check reaches the person: a desktop
// notification for a background check, a dialog for the menu's check.
class UpdatePresenter {
 public:
  virtual ~UpdatePresenter() = default;
  // A desktop notification whose "Download" action calls `download`.
  virtual void NotifyNewVersion(const std::string& app_name, const std::string& version,
                                std::function<void()> download) = 0;
  virtual void ShowUpToDate(const std::string& app_name, const std::string& current_version) = 0;
  // Offers "Download" (calls `download`) and "Later".
  virtual void ShowNewVersion(const std::string& app_name, const std::string& version,
                              const std::string& current_version,
                              std::function<void()> download) = 0;
  virtual void ShowCheckFailed(const std::string& app_name, const std::string& reason) = 0;
};

// The body of the new-version notification. The version comes from the
// update feed (outside input) and servers may read bodies as markup, so it is
// escaped: a version such as "<img src=...>" shows as text.
std::string NewVersionNotificationBody(const std::string& version);

// This platform's presenter; only the executable links it.
std::unique_ptr<UpdatePresenter> CreateUpdatePresenter();

}  // namespace nimbral
