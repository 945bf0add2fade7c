#include "main/UpdateChecker.h"

#include "core/Appcast.h"
#include "core/AvailableUpdate.h"
#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"
#include "engine/Url.h"

namespace nimbral {
namespace {

bool IsLoopbackHost(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1";
}

bool IsHttpsUrl(const std::string& url) {
  UrlParts parts;
  return ParseURL(url, &parts) && parts.scheme == "https" && !parts.host.empty();
}

}  // namespace

const char UpdateChecker::kNotifiedVersionKey[] = "UpdateNotifiedVersion";

UpdateChecker::UpdateChecker(Settings settings, HttpFetcher& fetcher, UpdatePresenter& presenter,
                             UserDefaults& defaults, ExternalBrowser& browser)
    : settings_(std::move(settings)),
      fetcher_(fetcher),
      presenter_(presenter),
      defaults_(defaults),
      browser_(browser) {}

void UpdateChecker::StartBackgroundChecks() {
  CheckNow(false);
  PostDelayedTask(
      ThreadId::kUI, [this]() { StartBackgroundChecks(); }, kCheckIntervalMs);
}

bool UpdateChecker::FeedAllowed(std::string* why) const {
  UrlParts parts;
  if (!ParseURL(settings_.appcast_url, &parts) || parts.host.empty()) {
    *why = "the feed address is not a URL";
    return false;
  }
  if (parts.scheme == "https") return true;
  if (parts.scheme == "http" && settings_.allow_loopback_http && IsLoopbackHost(parts.host)) {
    return true;
  }
  *why = "the feed address is not https";
  return false;
}

void UpdateChecker::CheckNow(bool interactive) {
  std::string why;
  if (!FeedAllowed(&why)) {
    NIMBRAL_TRACE(kTraceApp) << "UpdateChecker::CheckNow no check: " << why << ": "
                             << UrlForLog(settings_.appcast_url);
    last_outcome_ = Outcome::kFeedRefused;
    if (interactive) presenter_.ShowCheckFailed(settings_.app_name, why + ".");
    return;
  }
  NIMBRAL_TRACE(kTraceApp) << "UpdateChecker::CheckNow " << UrlForLog(settings_.appcast_url);
  fetcher_.Get(settings_.appcast_url, [this, interactive](const HttpFetchResult& result) {
    OnFetched(interactive, result);
  });
}

void UpdateChecker::OnFetched(bool interactive, const HttpFetchResult& result) {
  if (!result.ok) return Finish(interactive, Outcome::kFailed, result.error);
  if (result.body.size() > kMaxFeedBytes) {
    return Finish(interactive, Outcome::kFailed, "the feed is larger than 1 MiB");
  }
  Appcast appcast = ParseAppcast(result.body);
  if (!appcast.valid) return Finish(interactive, Outcome::kFailed, appcast.error);
  const AppcastItem* highest = HighestItem(appcast);
  if (!highest || CompareVersions(highest->version, settings_.current_version) <= 0) {
    return Finish(interactive, Outcome::kUpToDate, std::string());
  }
  if (!IsHttpsUrl(highest->page_url)) {
    return Finish(interactive, Outcome::kFailed,
                  "the feed gives no https page for version " + highest->version);
  }
  SetAvailableUpdate({highest->version, highest->page_url});
  Finish(interactive, Outcome::kNewer, highest->version);
}

void UpdateChecker::Finish(bool interactive, Outcome outcome, const std::string& detail) {
  last_outcome_ = outcome;
  switch (outcome) {
    case Outcome::kFailed:
      NIMBRAL_TRACE(kTraceApp) << "UpdateChecker: the check failed: " << detail;
      if (interactive) presenter_.ShowCheckFailed(settings_.app_name, detail + ".");
      return;
    case Outcome::kUpToDate:
      NIMBRAL_TRACE(kTraceApp) << "UpdateChecker: up to date (" << settings_.current_version << ")";
      if (interactive) presenter_.ShowUpToDate(settings_.app_name, settings_.current_version);
      return;
    case Outcome::kNewer:
      NIMBRAL_TRACE(kTraceApp) << "UpdateChecker: version " << detail << " is available";
      Announce(interactive);
      return;
    case Outcome::kFeedRefused:
      return;
  }
}

void UpdateChecker::Announce(bool interactive) {
  const std::string version = GetAvailableUpdate().version;
  auto download = [this]() { OpenDownloadPage(); };
  if (interactive) {
    presenter_.ShowNewVersion(settings_.app_name, version, settings_.current_version, download);
    return;
  }
  // One notification per version, also across restarts.
  if (defaults_.GetString(kNotifiedVersionKey) == version) return;
  defaults_.SetString(kNotifiedVersionKey, version);
  presenter_.NotifyNewVersion(settings_.app_name, version, download);
}

void UpdateChecker::OpenDownloadPage() {
  const std::string url = GetAvailableUpdate().page_url;
  if (url.empty()) return;
  ExternalBrowser* browser = &browser_;
  PostTask(ThreadId::kFile, [browser, url]() { browser->OpenUrl(url); });
}

}  // namespace nimbral
