#pragma once

#include <cstdint>
#include <string>

#include "core/UserDefaults.h"
#include "platform/ExternalBrowser.h"
#include "platform/HttpFetcher.h"
#include "platform/UpdatePresenter.h"

namespace nimbral {

// Checks the update feed for a newer version. Nothing is downloaded or run:
// a newer version is announced and its https page opens in the web browser.
// Background checks stay silent unless they find a version not announced
// before; the menu's check always answers with a dialog. UI thread only.
class UpdateChecker {
 public:
  struct Settings {
    std::string appcast_url;
    std::string app_name;
    std::string current_version;
    // Test runs only: a feed over plain http on the loopback interface.
    bool allow_loopback_http = false;
  };

  enum class Outcome { kFeedRefused, kFailed, kUpToDate, kNewer };

  static constexpr int kTimeoutSeconds = 30;
  static constexpr size_t kMaxFeedBytes = 1024 * 1024;
  static constexpr int64_t kCheckIntervalMs = 24 * 60 * 60 * 1000;
  // The user default that remembers the last version announced.
  static const char kNotifiedVersionKey[];

  UpdateChecker(Settings settings, HttpFetcher& fetcher, UpdatePresenter& presenter,
                UserDefaults& defaults, ExternalBrowser& browser);

  // Checks now, then once a day.
  void StartBackgroundChecks();
  // One check; `interactive` answers with a dialog in every case.
  void CheckNow(bool interactive);

  // The outcome of the last finished check (for tests and the log).
  Outcome last_outcome() const { return last_outcome_; }

 private:
  bool FeedAllowed(std::string* why) const;
  void OnFetched(bool interactive, const HttpFetchResult& result);
  void Finish(bool interactive, Outcome outcome, const std::string& detail);
  void Announce(bool interactive);
  void OpenDownloadPage();

  Settings settings_;
  HttpFetcher& fetcher_;
  UpdatePresenter& presenter_;
  UserDefaults& defaults_;
  ExternalBrowser& browser_;
  Outcome last_outcome_ = Outcome::kFailed;
};

}  // namespace nimbral
