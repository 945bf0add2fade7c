// The update feed reader, the version order and the checker's answers.
#include <gtest/gtest.h>

#include <map>

#include "core/Appcast.h"
#include "core/AvailableUpdate.h"
#include "engine/Tasks.h"
#include "main/UpdateChecker.h"
#include "tests/fakes/FakeEngine.h"
#include "tests/fakes/FakeExternalBrowser.h"
#include "tests/fakes/InlineFileThread.h"

namespace nimbral {
namespace {

std::string Feed(const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<rss version=\"2.0\" xmlns:u=\"http://example.org/update-feed\"><channel>"
         "<title>Releases</title>" +
         items + "</channel></rss>";
}

std::string Item(const std::string& version, const std::string& link) {
  return "<item><title>Release</title><link>" + link + "</link><u:version>" + version +
         "</u:version></item>";
}

TEST(AppcastTest, ReadsVersionsAndPagesFromEveryItemForm) {
  Appcast feed = ParseAppcast(
      Feed(Item("8.1.0.0", "https://example.org/8.1") +
           "<item><enclosure url=\"https://example.org/8.2.tar\" u:version=\"8.2.0.0\"/></item>"
           "<item><title>no version</title><link>https://example.org/none</link></item>"));
  ASSERT_TRUE(feed.valid) << feed.error;
  ASSERT_EQ(feed.items.size(), 2u);
  EXPECT_EQ(feed.items[0].version, "8.1.0.0");
  EXPECT_EQ(feed.items[0].page_url, "https://example.org/8.1");
  EXPECT_EQ(feed.items[1].version, "8.2.0.0");
  EXPECT_EQ(feed.items[1].page_url, "https://example.org/8.2.tar");
  EXPECT_EQ(HighestItem(feed)->version, "8.2.0.0");
}

TEST(AppcastTest, RefusesWhatIsNotAFeed) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"malformed", "<rss><channel><item></channel></rss>"},
      {"empty", ""},
      {"other document", "<html><body>Not found</body></html>"},
      {"external entity",
       "<!DOCTYPE rss [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><rss><channel><item>"
       "<link>&x;</link></item></channel></rss>"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Appcast feed = ParseAppcast(test.text);
    EXPECT_FALSE(feed.valid);
    EXPECT_TRUE(feed.items.empty());
  }
}

TEST(AppcastTest, EntityBombIsNeverExpanded) {
  std::string bomb = "<!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
  for (char name = 'b'; name <= 'j'; ++name) {
    std::string previous(1, static_cast<char>(name - 1));
    bomb += std::string("<!ENTITY ") + name + " \"";
    for (int i = 0; i < 10; ++i) bomb += "&" + previous + ";";
    bomb += "\">";
  }
  bomb +=
      "]><rss><channel><item><link>&j;</link><enclosure u:version=\"&j;\" "
      "xmlns:u=\"http://example.org/update-feed\"/></item></channel></rss>";
  Appcast feed = ParseAppcast(bomb);
  for (const AppcastItem& item : feed.items) {
    EXPECT_LT(item.version.size(), 4096u);
    EXPECT_LT(item.page_url.size(), 4096u);
  }
}

TEST(AppcastTest, VersionsCompareByNumberPartByPart) {
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"8.0.0.6", "8.0.0.6", 0},
      {"8.0.0.7", "8.0.0.6", 1},
      {"8.0.10", "8.0.9", 1},
      {"8.1", "8.0.0.6", 1},
      {"8.0", "8.0.0.0", 0},
      {"9", "10", -1},
      {"2.0-beta", "2.0", -1},
      {"2.0b2", "2.0b1", 1},
      {"", "0", 0},
      {"99999999999999999999", "1", 1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.a) + " vs " + test.b);
    EXPECT_EQ(CompareVersions(test.a, test.b), test.order);
    EXPECT_EQ(CompareVersions(test.b, test.a), -test.order);
  }
}

class FakeFetcher : public HttpFetcher {
 public:
  void Get(const std::string& url, std::function<void(const HttpFetchResult&)> done) override {
    requested.push_back(url);
    done(answer);
  }
  HttpFetchResult answer;
  std::vector<std::string> requested;
};

class FakePresenter : public UpdatePresenter {
 public:
  void NotifyNewVersion(const std::string&, const std::string& version,
                        std::function<void()> download) override {
    shown.push_back("notify " + version);
    this->download = download;
  }
  void ShowUpToDate(const std::string&, const std::string& current) override {
    shown.push_back("up to date " + current);
  }
  void ShowNewVersion(const std::string&, const std::string& version, const std::string&,
                      std::function<void()> download) override {
    shown.push_back("new version " + version);
    this->download = download;
  }
  void ShowCheckFailed(const std::string&, const std::string& reason) override {
    shown.push_back("failed: " + reason);
  }
  std::vector<std::string> shown;
  std::function<void()> download;
};

class MemoryDefaults : public UserDefaults {
 public:
  bool GetBool(const std::string& key) override { return values[key] == "true"; }
  bool SetBool(const std::string& key, bool value) override {
    values[key] = value ? "true" : "false";
    return true;
  }
  std::string GetString(const std::string& key) override { return values[key]; }
  bool SetString(const std::string& key, const std::string& value) override {
    values[key] = value;
    return true;
  }
  bool Remove(const std::string& key) override { return values.erase(key) > 0; }
  std::map<std::string, std::string> values;
};

class UpdateCheckerTest : public ::testing::Test {
 protected:
  UpdateCheckerTest() { SetAvailableUpdate({}); }
  ~UpdateCheckerTest() override { SetAvailableUpdate({}); }

  std::unique_ptr<UpdateChecker> Checker(const std::string& url, bool loopback_http = false) {
    UpdateChecker::Settings settings;
    settings.appcast_url = url;
    settings.app_name = "Nimbral";
    settings.current_version = "8.0.0.6";
    settings.allow_loopback_http = loopback_http;
    return std::make_unique<UpdateChecker>(settings, fetcher_, presenter_, defaults_, browser_);
  }
  void Serve(const std::string& body) {
    fetcher_.answer = HttpFetchResult();
    fetcher_.answer.ok = true;
    fetcher_.answer.status = 200;
    fetcher_.answer.body = body;
  }

  FakeUiTaskRunner ui_;
  InlineFileThread file_;
  FakeFetcher fetcher_;
  FakePresenter presenter_;
  MemoryDefaults defaults_;
  FakeExternalBrowser browser_;
};

TEST_F(UpdateCheckerTest, OnlyHttpsFeedsAreFetched) {
  const struct {
    const char* url;
    bool loopback_http;
    bool fetched;
  } cases[] = {
      {"https://updates.example/feed.xml", false, true},
      {"http://updates.example/feed.xml", false, false},
      {"http://updates.example/feed.xml", true, false},  // the test switch is loopback only
      {"http://127.0.0.1:8080/feed.xml", false, false},
      {"http://127.0.0.1:8080/feed.xml", true, true},
      {"file:///etc/feed.xml", true, false},
      {"not a url", false, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.url);
    fetcher_.requested.clear();
    Serve(Feed(""));
    auto checker = Checker(test.url, test.loopback_http);
    checker->CheckNow(false);
    EXPECT_EQ(fetcher_.requested.size(), test.fetched ? 1u : 0u);
    if (!test.fetched) {
      EXPECT_EQ(checker->last_outcome(), UpdateChecker::Outcome::kFeedRefused);
    }
  }
  EXPECT_TRUE(presenter_.shown.empty());  // background checks stay silent
}

TEST_F(UpdateCheckerTest, BackgroundCheckAnnouncesEachNewVersionOnce) {
  auto checker = Checker("https://updates.example/feed.xml");
  Serve(Feed(Item("8.0.0.5", "https://example.org/old") +
             Item("8.1.0.0", "https://example.org/new")));
  checker->CheckNow(false);
  checker->CheckNow(false);
  EXPECT_EQ(presenter_.shown, (std::vector<std::string>{"notify 8.1.0.0"}));
  EXPECT_EQ(defaults_.values[UpdateChecker::kNotifiedVersionKey], "8.1.0.0");
  EXPECT_EQ(GetAvailableUpdate().version, "8.1.0.0");

  presenter_.download();
  EXPECT_EQ(browser_.opened, (std::vector<std::string>{"https://example.org/new"}));

  Serve(Feed(Item("8.2.0.0", "https://example.org/newer")));
  checker->CheckNow(false);
  EXPECT_EQ(presenter_.shown.back(), "notify 8.2.0.0");
}

TEST_F(UpdateCheckerTest, BackgroundCheckIsSilentWhenUpToDateOrFailing) {
  auto checker = Checker("https://updates.example/feed.xml");
  Serve(Feed(Item("8.0.0.6", "https://example.org/same")));
  checker->CheckNow(false);
  EXPECT_EQ(checker->last_outcome(), UpdateChecker::Outcome::kUpToDate);
  Serve("<rss><channel>");
  checker->CheckNow(false);
  EXPECT_EQ(checker->last_outcome(), UpdateChecker::Outcome::kFailed);
  fetcher_.answer = HttpFetchResult();
  fetcher_.answer.error = "no answer within the time limit";
  checker->CheckNow(false);
  EXPECT_EQ(checker->last_outcome(), UpdateChecker::Outcome::kFailed);
  EXPECT_TRUE(presenter_.shown.empty());
  EXPECT_EQ(GetAvailableUpdate().version, "");
}

TEST_F(UpdateCheckerTest, MenuCheckAlwaysAnswers) {
  auto checker = Checker("https://updates.example/feed.xml");
  Serve(Feed(Item("8.0.0.6", "https://example.org/same")));
  checker->CheckNow(true);
  Serve(std::string(UpdateChecker::kMaxFeedBytes + 1, ' '));
  checker->CheckNow(true);
  Serve(Feed(Item("9.0", "http://example.org/plain")));
  checker->CheckNow(true);
  Serve(Feed(Item("9.0", "https://example.org/nine")));
  checker->CheckNow(true);
  checker->CheckNow(true);  // the menu asks again even after an announcement
  EXPECT_EQ(presenter_.shown, (std::vector<std::string>{
                                  "up to date 8.0.0.6", "failed: the feed is larger than 1 MiB.",
                                  "failed: the feed gives no https page for version 9.0.",
                                  "new version 9.0", "new version 9.0"}));
  EXPECT_TRUE(defaults_.values[UpdateChecker::kNotifiedVersionKey].empty());
  Checker("http://updates.example/feed.xml")->CheckNow(true);
  EXPECT_EQ(presenter_.shown.back(), "failed: the feed address is not https.");
}

}  // namespace
}  // namespace nimbral

namespace nimbral {
namespace {

TEST(UpdateNotificationTest, FeedVersionReachesTheBodyAsText) {
  EXPECT_EQ(NewVersionNotificationBody("8.1.2"), "Version 8.1.2 is ready to download.");
  EXPECT_EQ(NewVersionNotificationBody("<a href=\"https://x.example\">9</a>"
                                       "<img src=\"file:///etc/passwd\"/>&amp;"),
            "Version &lt;a href=&quot;https://x.example&quot;&gt;9&lt;/a&gt;"
            "&lt;img src=&quot;file:///etc/passwd&quot;/&gt;&amp;amp; is ready to download.");
}

}  // namespace
}  // namespace nimbral
