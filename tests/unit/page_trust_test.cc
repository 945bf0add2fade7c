#include <gtest/gtest.h>

#include "api/AppObject.h"
#include "engine/PageNavigations.h"
#include "engine/PageOpeners.h"
#include "engine/PageViewUrls.h"
#include "main/HostPageRecords.h"
#include "trust/PageTrust.h"

namespace nimbral {
namespace {

ScriptFrame Frame(const std::string& url, bool known = true, bool is_main = true) {
  ScriptFrame frame;
  frame.url = url;
  frame.reported_url = url;
  frame.is_main = is_main;
  frame.url_known_to_host = known;
  return frame;
}

TEST(PageTrustTest, OnlyPagesTheHostKnowsAndAllowsGetObjects) {
  AppObjectImpl::GetInstance()->ResetForTesting();
  // A blank document is trusted but never learned; the first real page is.
  EXPECT_TRUE(PageTrust::GetInstance()->AdmitPage(Frame("about:blank")));
  EXPECT_TRUE(PageTrust::GetInstance()->allow_list().IsEmpty());
  EXPECT_TRUE(PageTrust::GetInstance()->AdmitPage(Frame("http://chat.example/app/?token=1")));
  struct {
    ScriptFrame frame;
    bool trusted;
  } cases[] = {
      {Frame("http://chat.example/app/other.html"), true},
      {Frame("app://nonet/index.html"), true},
      {Frame("http://evil.example/app/"), false},
      {Frame("http://chat.example/app/", true, false), false},  // sub-frame
      {Frame("http://chat.example/app/", false), false},        // the web process's word only
      {Frame("", false), true},                                 // a popup not placed yet
  };
  for (const auto& c : cases)
    EXPECT_EQ(PageTrust::GetInstance()->AdmitPage(c.frame), c.trusted) << c.frame.url;
  AppObjectImpl::GetInstance()->ResetForTesting();
}

TEST(PageTrustTest, ANewWindowIsTrustedOnlyAsFarAsItsOpener) {
  AppObjectImpl::GetInstance()->ResetForTesting();
  ASSERT_TRUE(PageTrust::GetInstance()->AdmitPage(Frame("http://chat.example/app/")));
  struct {
    std::string opener_url;
    bool known;
    bool trusted;
  } cases[] = {
      {"http://chat.example/app/room", true, true},
      {"http://chat.example/app/room", false, true},
      {"app://nonet/index.html", true, true},
      {"about:blank", true, true},  // a blank window of the host's own
      {"http://evil.example/", true, false},
      {"http://evil.example/", false, false},
      {"", false, true},
  };
  for (const auto& c : cases) {
    ScriptFrame frame = Frame("about:blank", c.known);
    frame.has_opener = true;
    frame.opener_url = c.opener_url;
    EXPECT_EQ(PageTrust::GetInstance()->AdmitPage(frame), c.trusted)
        << c.opener_url << " " << c.known;
  }
  // Asking about an opener learns nothing.
  AppObjectImpl::GetInstance()->ResetForTesting();
  ScriptFrame frame = Frame("about:blank");
  frame.has_opener = true;
  frame.opener_url = "http://evil.example/";
  EXPECT_FALSE(PageTrust::GetInstance()->AdmitPage(frame));
  EXPECT_TRUE(PageTrust::GetInstance()->allow_list().IsEmpty());
  AppObjectImpl::GetInstance()->ResetForTesting();
}

TEST(PageTrustTest, ADocumentTheViewHasNotCaughtUpWithIsJudgedByItsOwnAddress) {
  AppObjectImpl::GetInstance()->ResetForTesting();
  // Before anything is learned, a start page may have moved within its origin only.
  ScriptFrame left = Frame("http://chat.example/app/");
  left.reported_url = "http://evil.example/";
  EXPECT_FALSE(PageTrust::GetInstance()->AdmitPage(left));
  EXPECT_TRUE(PageTrust::GetInstance()->allow_list().IsEmpty());
  ScriptFrame first = Frame("http://chat.example/app/");
  first.reported_url = "http://chat.example/app/index.html";
  EXPECT_TRUE(PageTrust::GetInstance()->AdmitPage(first));
  struct {
    std::string view_url;
    std::string reported_url;
    bool trusted;
  } cases[] = {
      {"http://chat.example/app/", "http://evil.example/", false},  // the view still shows the app
      {"about:blank", "http://evil.example/", false},
      {"http://chat.example/app/", "http://chat.example/app/room", true},
      {"about:blank", "http://chat.example/app/room", true},
      {"http://chat.example/app/", "about:blank", true},  // the blank document before the load
      {"http://evil.example/", "http://chat.example/app/", false},
  };
  for (const auto& c : cases) {
    ScriptFrame frame = Frame(c.view_url);
    frame.reported_url = c.reported_url;
    EXPECT_EQ(PageTrust::GetInstance()->AdmitPage(frame), c.trusted)
        << c.view_url << " / " << c.reported_url;
  }
  AppObjectImpl::GetInstance()->ResetForTesting();
}

TEST(PageOpenersTest, AWindowOpenedFromABlankWindowInheritsItsOpener) {
  PageOpeners openers;
  openers.Note(2, 1, "http://evil.example/");
  openers.Note(3, 2, "about:blank");  // opened by the blank window 2
  openers.Note(4, 9, "about:blank");  // opened by a blank window of the host's own
  std::string url;
  ASSERT_TRUE(openers.Find(3, &url));
  EXPECT_EQ(url, "http://evil.example/");
  ASSERT_TRUE(openers.Find(4, &url));
  EXPECT_EQ(url, "about:blank");
  openers.Forget(3);
  EXPECT_FALSE(openers.Find(3, &url));
  EXPECT_FALSE(openers.Find(1, &url));
}

TEST(PageNavigationsTest, RecentApprovedAddressesAreKnownPerPage) {
  PageNavigations navigations;
  navigations.NoteApproved(1, "http://chat.example/app/#start");
  for (int i = 0; i < 8; ++i)
    navigations.NoteApproved(2, "http://chat.example/" + std::to_string(i));
  EXPECT_TRUE(navigations.WasApproved(1, "http://chat.example/app/"));  // fragments aside
  EXPECT_TRUE(navigations.WasApproved(1, "http://chat.example/app/#other"));
  EXPECT_FALSE(navigations.WasApproved(2, "http://chat.example/app/"));  // another page's
  EXPECT_TRUE(navigations.WasApproved(2, "http://chat.example/7"));
  navigations.NoteApproved(2, "http://chat.example/8");
  EXPECT_FALSE(navigations.WasApproved(2, "http://chat.example/0"));  // only the last few
  navigations.Forget(1);
  EXPECT_FALSE(navigations.WasApproved(1, "http://chat.example/app/"));
}

// The host's records as the bridge asks them: the view's address, the
// navigations the UI process approved, the page that opened a window.
TEST(HostPageRecordsTest, AnswerFromTheViewsTheApprovedNavigationsAndTheOpeners) {
  SetPageViewUrlLookup([](uint64_t page_id, std::string* url) {
    if (page_id != 7) return false;
    *url = "http://chat.example/app/";
    return true;
  });
  PageNavigations::GetInstance()->NoteApproved(7, "http://chat.example/app/room");
  PageNavigations::GetInstance()->NoteApproved(8, "http://chat.example/app/new");
  PageOpeners::GetInstance()->Note(8, 7, "http://chat.example/app/");
  HostPageRecords records;
  std::string url;
  ASSERT_TRUE(records.KnownUrl(7, "http://evil.example/", &url));
  EXPECT_EQ(url, "http://chat.example/app/");  // the view, not the web process
  ASSERT_TRUE(records.KnownUrl(7, "http://chat.example/app/room", &url));
  EXPECT_EQ(url, "http://chat.example/app/room");  // approved, the view not there yet
  ASSERT_TRUE(records.KnownUrl(8, "http://chat.example/app/new", &url));
  EXPECT_EQ(url, "http://chat.example/app/new");
  EXPECT_FALSE(records.KnownUrl(8, "http://evil.example/", &url));
  ASSERT_TRUE(records.OpenerUrl(8, &url));
  EXPECT_EQ(url, "http://chat.example/app/");
  EXPECT_FALSE(records.OpenerUrl(7, &url));
  SetPageViewUrlLookup(nullptr);
  PageNavigations::GetInstance()->Forget(7);
  PageNavigations::GetInstance()->Forget(8);
  PageOpeners::GetInstance()->Forget(8);
}

}  // namespace
}  // namespace nimbral
