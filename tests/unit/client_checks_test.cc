// The client handler's checks: the console log and its rotation, the
// validity identifier, where navigations may go, and download names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "api/AppObject.h"
#include "core/ConsoleLog.h"
#include "main/ClientDownload.h"
#include "main/ClientHandler.h"
#include "main/ClientRequest.h"
#include "main/ValidityCheck.h"
#include "main/WindowType.h"
#include "tests/fakes/FakeEngine.h"
#include "tests/fakes/FakeExternalBrowser.h"
#include "tests/fakes/InlineFileThread.h"
#include "tests/fakes/ScopedTempDir.h"
#include "trust/PageTrust.h"

namespace nimbral {
namespace {

const char kEntry[] =
    "Message: hi\r\nSource: http://chat.example/app.js\r\nLine: 7\r\n"
    "-----------------------\r\n";

long long FileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

TEST(ConsoleLogTest, AppendsEntriesInTheFixedFormat) {
  ScopedTempDir dir;
  ConsoleLog log(dir.path() + "/console.log");
  log.Write("hi", "http://chat.example/app.js", 7);
  log.Write("hi", "http://chat.example/app.js", 7);
  EXPECT_EQ(ReadFileBytes(log.path()), std::string(kEntry) + kEntry);
}

TEST(ConsoleLogTest, RotatesAtTheLimitWithoutOverwritingEarlierFiles) {
  ScopedTempDir dir;
  std::time_t when = 1700000000;  // the same minute for every rotation
  ConsoleLog log(dir.path() + "/console.log", [&]() { return when; });

  // One byte short: no rotation yet.
  WriteFileBytes(log.path(), std::string(ConsoleLog::kRotateBytes - 1, 'a'));
  log.Write("hi", "http://chat.example/app.js", 7);
  EXPECT_EQ(FileSize(log.path()),
            ConsoleLog::kRotateBytes - 1 + static_cast<long long>(std::strlen(kEntry)));
  EXPECT_EQ(FileSize(log.DatedPath(when, 0)), -1);

  // Exactly at the limit: moved aside before the next entry.
  WriteFileBytes(log.path(), std::string(ConsoleLog::kRotateBytes, 'b'));
  log.Write("hi", "http://chat.example/app.js", 7);
  EXPECT_EQ(ReadFileBytes(log.path()), kEntry);
  EXPECT_EQ(FileSize(log.DatedPath(when, 0)), ConsoleLog::kRotateBytes);

  // A second rotation in the same minute keeps the first file.
  WriteFileBytes(log.path(), std::string(ConsoleLog::kRotateBytes, 'c'));
  log.Write("hi", "http://chat.example/app.js", 7);
  EXPECT_EQ(ReadFileBytes(log.DatedPath(when, 0)), std::string(ConsoleLog::kRotateBytes, 'b'));
  EXPECT_EQ(ReadFileBytes(log.DatedPath(when, 1)), std::string(ConsoleLog::kRotateBytes, 'c'));
  EXPECT_EQ(ReadFileBytes(log.path()), kEntry);
}

TEST(ConsoleLogTest, DatedNamesHaveNoLeadingZerosAfterTheYear) {
  ConsoleLog log("/data/console.log");
  std::tm local = {};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 7;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_isdst = -1;
  std::time_t when = std::mktime(&local);
  EXPECT_EQ(log.DatedPath(when, 0), "/data/console.2024-3-7.9-5.log");
  EXPECT_EQ(log.DatedPath(when, 2), "/data/console.2024-3-7.9-5.2.log");
}

TEST(ConsoleLogTest, AnUnwritableFileIsSkipped) {
  ConsoleLog log("/nonexistent-folder/console.log");
  log.Write("hi", "x", 1);  // no crash, nothing written
  EXPECT_EQ(FileSize(log.path()), -1);
}

// A frame whose head attributes the test sets.
class HeadFrame : public FakeFrame {
 public:
  void ReadHeadAttributes(const std::vector<std::string>& names,
                          std::function<void(const std::vector<std::string>&)> done) override {
    std::vector<std::string> values;
    for (const std::string& name : names) values.push_back(head[name]);
    done(values);
  }
  std::map<std::string, std::string> head;
};

TEST(ValidityCheckTest, OnlyTheConfiguredIdentifierPasses) {
  const struct {
    const char* name;
    std::map<std::string, std::string> head;
    bool valid;
  } cases[] = {
      {"data attribute", {{"data-validityId", "abc"}}, true},
      {"plain attribute", {{"validityId", "abc"}}, true},
      {"data attribute wins", {{"data-validityId", "abc"}, {"validityId", "x"}}, true},
      {"wrong data attribute", {{"data-validityId", "x"}, {"validityId", "abc"}}, false},
      {"case differs", {{"data-validityId", "ABC"}}, false},
      {"missing", {}, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    FakeUiTaskRunner ui;
    ValidityCheck check("abc");
    auto frame = std::make_shared<HeadFrame>();
    frame->url = "http://chat.example/";
    frame->head = test.head;
    bool passed = false;
    EXPECT_TRUE(check.Start(nullptr, frame, [&]() { passed = true; }));
    ui.RunPending();
    EXPECT_EQ(passed, test.valid);
    EXPECT_EQ(frame->url, test.valid ? "http://chat.example/" : "app://nonet/content.html");
    // A rejected page is checked again at the next load; a passed one is not.
    EXPECT_EQ(check.checked(), test.valid);
  }
}

TEST(ValidityCheckTest, OfflinePageAndUnconfiguredHostAreNotChecked) {
  FakeUiTaskRunner ui;
  auto frame = std::make_shared<HeadFrame>();
  frame->url = "app://nonet/content.html";
  ValidityCheck configured("abc");
  EXPECT_FALSE(configured.Start(nullptr, frame, [] {}));
  EXPECT_FALSE(configured.checked());

  frame->url = "http://chat.example/";
  ValidityCheck unconfigured("");
  EXPECT_FALSE(unconfigured.Start(nullptr, frame, [] {}));
  EXPECT_FALSE(unconfigured.Start(nullptr, frame, [] {}));
}

class BeforeBrowseTest : public ::testing::Test {
 protected:
  BeforeBrowseTest() {
    AppObjectImpl::GetInstance()->ResetForTesting();
    PageTrust::GetInstance()->LearnUrl("http://chat.example/app/");
    handler_->CreateBrowserWindow("http://chat.example/app/", kMainWindowType);
    browser_ = engine_.browsers[0];
    browser_->frame->url = "http://chat.example/app/";
  }
  ~BeforeBrowseTest() override { AppObjectImpl::GetInstance()->ResetForTesting(); }

  bool Browse(const std::string& url, NavigationType type, bool redirect = false) {
    return handler_->GetRequestHandler()->OnBeforeBrowse(browser_, browser_->frame, url, type,
                                                         redirect);
  }

  FakeUiTaskRunner ui_;
  InlineFileThread file_;
  FakeEngine engine_;
  FakeExternalBrowser external_;
  std::shared_ptr<ClientHandler> handler_ = std::make_shared<ClientHandler>(engine_, external_);
  std::shared_ptr<FakeBrowser> browser_;
};

TEST_F(BeforeBrowseTest, LinksOutsideTheAllowListOpenInTheWebBrowser) {
  const struct {
    const char* url;
    NavigationType type;
    bool cancelled;
  } cases[] = {
      {"http://chat.example/app/other.html", NavigationType::kLinkClicked, false},
      {"http://elsewhere.example/", NavigationType::kLinkClicked, true},
      {"http://elsewhere.example/", NavigationType::kFormSubmitted, false},
      {"http://elsewhere.example/", NavigationType::kBackForward, false},
      {"http://elsewhere.example/", NavigationType::kReload, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.url);
    external_.opened.clear();
    EXPECT_EQ(Browse(test.url, test.type), test.cancelled);
    EXPECT_EQ(external_.opened.size(), test.cancelled ? 1u : 0u);
  }
}

TEST_F(BeforeBrowseTest, RedirectsAndTypedUrlsJoinTheAllowList) {
  BrowserFrameWindow* window = handler_->FindWindow(browser_->GetWindowHandle());
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(Browse("http://login.example/sso/", NavigationType::kOther, true));
  window->TakeURLStringValue("typed.example/x/");
  EXPECT_FALSE(Browse("http://typed.example/x/", NavigationType::kOther));
  EXPECT_FALSE(Browse("http://login.example/sso/next", NavigationType::kLinkClicked));
  EXPECT_FALSE(Browse("http://typed.example/x/y", NavigationType::kLinkClicked));
  EXPECT_TRUE(external_.opened.empty());
}

TEST_F(BeforeBrowseTest, AScriptNavigationLoadsInPlaceButTeachesTheAllowListNothing) {
  BrowserFrameWindow* window = handler_->FindWindow(browser_->GetWindowHandle());
  ASSERT_NE(window, nullptr);
  window->TakeURLStringValue("http://typed.example/");  // typed, then left for a script's address
  EXPECT_FALSE(Browse("http://script.example/x/", NavigationType::kOther));
  EXPECT_FALSE(
      Browse("http://typed.example/", NavigationType::kOther));  // the typed load was used up
  EXPECT_TRUE(Browse("http://script.example/x/y", NavigationType::kLinkClicked));
  EXPECT_TRUE(Browse("http://typed.example/y", NavigationType::kLinkClicked));
  EXPECT_EQ(external_.opened.size(), 2u);
}

TEST_F(BeforeBrowseTest, NewWindowWhoseFirstPageIsOutsideClosesAndOpensExternally) {
  handler_->CreateBrowserWindow("", kPopupWindowType);
  std::shared_ptr<FakeBrowser> popup = engine_.browsers[1];
  popup->frame->url = "";
  EXPECT_TRUE(handler_->GetRequestHandler()->OnBeforeBrowse(
      popup, popup->frame, "http://elsewhere.example/", NavigationType::kOther, false));
  EXPECT_EQ(external_.opened, (std::vector<std::string>{"http://elsewhere.example/"}));
  // Closed once the decision is over: closing calls into the page, which waits
  // for the decision.
  const WindowHandle handle = engine_.windows[1]->GetHandle();
  EXPECT_NE(nullptr, handler_->FindWindow(handle));
  ui_.RunPending();
  EXPECT_EQ(nullptr, handler_->FindWindow(handle));
  EXPECT_FALSE(engine_.windows[1]->IsVisible());

  handler_->CreateBrowserWindow("", kPopupWindowType);
  std::shared_ptr<FakeBrowser> inside = engine_.browsers[2];
  inside->frame->url = "";
  EXPECT_FALSE(handler_->GetRequestHandler()->OnBeforeBrowse(
      inside, inside->frame, "http://chat.example/app/pop.html", NavigationType::kOther, false));
}

TEST(ClientDownloadTest, SuggestedNamesLoseSeparatorsAndControlCharacters) {
  const struct {
    const char* suggested;
    const char* saved;
  } cases[] = {
      {"report.pdf", "report.pdf"}, {"../../etc/passwd", "etcpasswd"},
      {"a\\b/c.txt", "abc.txt"},    {"line\nbreak\t.txt", "linebreak.txt"},
      {"..", "download"},           {"", "download"},
      {" .hidden", "hidden"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(ClientDownload::SafeFileName(test.suggested), test.saved) << test.suggested;
  }
}

TEST(ClientDownloadTest, EndedMessagesNameTheFile) {
  ClientDownload download;
  std::string title, text;
  ASSERT_TRUE(download.GetDownloadEndedMessage("a.bin", true, &title, &text));
  EXPECT_EQ(title, "File Download");
  EXPECT_EQ(text, "File \"a.bin\" downloaded successfully.");
  download.GetDownloadEndedMessage("b.bin", false, &title, &text);
  EXPECT_EQ(text, "File \"b.bin\" failed to download.");
  EXPECT_EQ(download.last_download_name(), "b.bin");
}

}  // namespace
}  // namespace nimbral
