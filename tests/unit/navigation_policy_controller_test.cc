#include "trust/NavigationPolicyController.h"

#include <gtest/gtest.h>

#include "tests/unit/trace_capture.h"

namespace nimbral {
namespace {

TEST(NormalizeUrlTest, ReducesUrlsToDomainPaths) {
  struct Case {
    const char* url;
    size_t index;
    const char* expected;
  } cases[] = {
      {"https://WWW.Nimbral.Example/App/Page.html", NavigationPolicyController::kNoIndex,
       "www.nimbral.example/app"},
      {"https://www.nimbral.example/", NavigationPolicyController::kNoIndex, "www.nimbral.example"},
      {"https://www.nimbral.example", NavigationPolicyController::kNoIndex, "www.nimbral.example"},
      {"http:\\\\h.example\\app\\x.html", NavigationPolicyController::kNoIndex, "h.example/app"},
      {"http://h.example/app/x.html?next=/a/b/c", NavigationPolicyController::kNoIndex,
       "h.example/app"},
      // A dot before "://" keeps the scheme text.
      {"weird.scheme://h/app/x", NavigationPolicyController::kNoIndex, "weird.scheme://h/app"},
      {"about:blank", NavigationPolicyController::kNoIndex, "about:blank"},
      {"localhost", NavigationPolicyController::kNoIndex, "localhost"},
      {"./a/b", NavigationPolicyController::kNoIndex, "./a"},
      {"./a/b/c", 1, "./a/b"},  // no cut after "./"
      {"http://h.example/app/sub/x", 9, "h.example"},
      {"http://h.example/app/sub/x", 13, "h.example/app"},
      {"http://h.example/app/sub/x", 12, "h.example/app/sub"},  // no "/" at 12
      {"http://h.example/app/sub/x", 40, "h.example/app/sub"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NavigationPolicyController::NormalizeUrl(c.url, c.index), c.expected)
        << c.url << " at " << c.index;
  }
}

struct AllowCase {
  const char* url;
  bool exact;
  bool prefix;
};

class NavigationPolicyTest : public ::testing::Test {
 protected:
  void ExpectCases(std::initializer_list<AllowCase> cases) {
    for (const AllowCase& c : cases) {
      EXPECT_EQ(policy_.IsUrlAllowed(c.url, false), c.exact) << c.url << " exact";
      EXPECT_EQ(policy_.IsUrlAllowed(c.url, true), c.prefix) << c.url << " prefix";
    }
  }
  NavigationPolicyController policy_;
};

TEST_F(NavigationPolicyTest, HostEntryAllowsItsPagesButNoOtherHosts) {
  policy_.AddPath("h.example");
  ExpectCases({
      {"https://h.example/", true, true},
      {"https://h.example/app/x.html", true, true},
      {"HTTPS://H.EXAMPLE\\app\\x.html", true, true},
      {"https://h.example/x.html?u=http://other.example/", true, true},
      {"https://h.example.evil.test/x.html", false, false},
      {"https://example/x.html", false, false},
      {"https://sub.h.example/x.html", false, false},
      {"https://g.example/", false, false},
  });
}

TEST_F(NavigationPolicyTest, DirectoryEntryAllowsSubdirectoriesAndParentsInPrefixMode) {
  policy_.AddPath("h.example/app");
  ExpectCases({
      {"https://h.example/app/x.html", true, true},
      {"https://h.example/app/sub/x.html", true, true},
      {"https://h.example/apps/x.html", false, false},
      {"https://h.example/ap/x.html", false, false},
      {"https://h.example/", false, true},
      {"https://h.example", false, true},
      // Texts that merely begin the entry name no parent directory.
      {"https://h.exam/", false, false},
      {"https://h/", false, false},
      {"", false, false},
  });
}

TEST_F(NavigationPolicyTest, PrefixModeLooksPastEntriesThatOnlyShareTheBeginning) {
  policy_.AddPath("h.example-cdn.test/x");
  policy_.AddPath("h.example/app");
  policy_.AddPath("h.example.net/app");
  EXPECT_TRUE(policy_.IsUrlAllowed("https://h.example/", true));
  EXPECT_FALSE(policy_.IsUrlAllowed("https://h.example/", false));
  EXPECT_FALSE(policy_.IsUrlAllowed("https://h.exam/", true));
}

TEST_F(NavigationPolicyTest, SeveralEntriesAreEachFound) {
  for (const char* path : {"a.example", "b.example/app", "b.example/docs", "c.example/x/y"}) {
    policy_.AddPath(path);
  }
  ExpectCases({
      {"https://a.example/q", true, true},
      {"https://b.example/app/q", true, true},
      {"https://b.example/docs/q", true, true},
      {"https://b.example/other/q", false, false},
      {"https://c.example/x/y/z/q", true, true},
      {"https://c.example/x/q", false, true},
      {"https://d.example/q", false, false},
  });
}

TEST_F(NavigationPolicyTest, AddUrlAddsOnlyUrlsNotYetAllowed) {
  policy_.AddUrl("https://H.example/app/start.html");
  policy_.AddUrl("https://h.example/app/sub/page.html");  // already allowed
  policy_.AddUrl("about:blank");
  policy_.AddPath("");
  policy_.AddPath("h.example/app");
  EXPECT_EQ(policy_.paths(), (std::set<std::string>{"h.example/app", "about:blank"}));
  EXPECT_TRUE(policy_.IsUrlAllowed("about:blank", false));
}

TEST_F(NavigationPolicyTest, RemovalKeepsTheShortestLength) {
  EXPECT_EQ(policy_.shortest_length(), NavigationPolicyController::kNoLength);
  policy_.AddPath("abc.example/long/path");
  policy_.AddPath("ab.example");
  policy_.AddPath("abc.example/app");
  EXPECT_EQ(policy_.shortest_length(), 10u);

  policy_.RemoveUrl("https://nothere.example/x");
  policy_.RemoveUrl("https://abc.example/app/x.html");
  EXPECT_EQ(policy_.shortest_length(), 10u);
  policy_.RemoveUrl("https://AB.example/x.html");
  EXPECT_EQ(policy_.shortest_length(), 21u);
  EXPECT_TRUE(policy_.IsUrlAllowed("https://abc.example/long/path/x", false));
  EXPECT_FALSE(policy_.IsUrlAllowed("https://ab.example/x.html", false));
  policy_.RemoveUrl("https://abc.example/long/path/x");
  EXPECT_TRUE(policy_.IsEmpty());
  EXPECT_EQ(policy_.shortest_length(), NavigationPolicyController::kNoLength);
}

TEST_F(NavigationPolicyTest, TraceLinesUnderAppDomainKey) {
  testing::TraceCapture capture("-appdomain-");
  policy_.AddUrl("https://h.example/app/x.html");
  policy_.IsUrlAllowed("https://h.example/other/y.html", false);
  policy_.IsUrlAllowed("https://h.example/aaa/y.html", false);
  policy_.RemoveUrl("https://h.example/app/x.html");
  EXPECT_EQ(capture.messages(),
            (std::vector<std::string>{
                "Adding URL: https://h.example/app/x.html",
                "Checking Url: https://h.example/app/x.html",
                "URL: https://h.example/app/x.html  shortened to: h.example/app  has no matches "
                "in domain-path set.",
                "Adding Path: h.example/app",
                "Checking Url: https://h.example/other/y.html",
                // The walk starts past every entry: the text cut to the shortest length.
                "URL: https://h.example/other/y.html  shortened to: h.example/oth  has no "
                "matches in domain-path set.",
                "Checking Url: https://h.example/aaa/y.html",
                "URL: https://h.example/aaa/y.html  testing domain-path: h.example/app  denied.",
                "Removing URL: https://h.example/app/x.html",
            }));
}

TEST_F(NavigationPolicyTest, AppKeyAloneShowsNoAllowListLines) {
  testing::TraceCapture capture("-app-");
  policy_.AddUrl("https://h.example/app/x.html");
  EXPECT_TRUE(capture.messages().empty());
}

}  // namespace
}  // namespace nimbral
