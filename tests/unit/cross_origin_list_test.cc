#include "engine/CrossOriginList.h"

#include <gtest/gtest.h>

#include "engine/Url.h"

namespace nimbral {
namespace {

TEST(UrlTest, ParsesHostAndRejectsNonUrls) {
  struct Case {
    const char* url;
    const char* host;  // nullptr: not a URL
  };
  const Case cases[] = {
      {"http://Example.COM:8080/a/b?q#f", "example.com"},
      {"https://user:pw@chat.example.com/", "chat.example.com"},
      {"http://[::1]:80/", "::1"},
      {"app://nonet/content.html", "nonet"},
      {"http://host.example?x=1", "host.example"},
      {"about:blank", nullptr},
      {"http:///path", nullptr},
      {"1http://x/", nullptr},
      {"http://x:8a/", nullptr},
  };
  for (const Case& c : cases) {
    UrlParts parts;
    bool parsed = ParseURL(c.url, &parts);
    EXPECT_EQ(parsed, c.host != nullptr) << c.url;
    if (parsed && c.host) {
      EXPECT_EQ(parts.host, c.host) << c.url;
    }
  }
}

TEST(CrossOriginListTest, GivesPatternsOnlyToPagesOfTheSourceOrigin) {
  CrossOriginList list;
  ASSERT_TRUE(list.AddEntry("app://nonet", "http", "chat.example.com", false));
  ASSERT_TRUE(list.AddEntry("app://nonet", "https", "chat.example.com", false));
  ASSERT_TRUE(list.AddEntry("app://other", "https", "api.example.com", true));
  EXPECT_FALSE(list.AddEntry("app://nonet", "", "x", false));

  EXPECT_EQ(list.PatternsForPage("app://nonet/content.html"),
            (std::vector<std::string>{"http://chat.example.com/*", "https://chat.example.com/*"}));
  EXPECT_EQ(list.PatternsForPage("app://other/x"),
            (std::vector<std::string>{"https://api.example.com/*", "https://*.api.example.com/*"}));
  EXPECT_TRUE(list.PatternsForPage("app://notification/content.html").empty());
  EXPECT_TRUE(list.PatternsForPage("http://chat.example.com/").empty());
  EXPECT_TRUE(list.PatternsForPage("about:blank").empty());
}

}  // namespace
}  // namespace nimbral
