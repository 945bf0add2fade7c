#include "main/LoadErrorPage.h"

#include <gtest/gtest.h>

namespace nimbral {
namespace {

const char kOffline[] =
    "<html><body><script>document.location='app://nonet/content.html'</script></body></html>";

TEST(LoadErrorPageTest, NetworkFailuresOfTheMainFrameLeadToTheOfflinePage) {
  for (int code : {-102, -105, -106, -109, -118}) {
    EXPECT_EQ(LoadErrorPageText(true, code, "http://x/"), kOffline) << code;
  }
}

TEST(LoadErrorPageTest, OtherFailuresExplainOrStayBlank) {
  EXPECT_NE(LoadErrorPageText(true, -400, "http://x/").find("<title>Expired Form Data</title>"),
            std::string::npos);
  EXPECT_EQ(LoadErrorPageText(true, -3, "http://x/a"),
            "<html><head><title>Load Failed</title></head><body><h1>Load Failed</h1><h2>Load of "
            "URL http://x/a failed with error code -3.</h2></body></html>");
  EXPECT_EQ(LoadErrorPageText(false, -105, "http://x/"), " ");
}

TEST(LoadErrorPageTest, FailedUrlIsShownAsTextNotMarkup) {
  std::string page = LoadErrorPageText(true, -2, "http://x/<script>alert(\"1\")</script>&");
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(&quot;1&quot;)&lt;/script&gt;&amp;"), std::string::npos);
}

}  // namespace
}  // namespace nimbral
