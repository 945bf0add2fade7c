#include <gtest/gtest.h>

#include "api/AppObject.h"
#include "api/PageTrust.h"

namespace nimbral {
namespace {

ScriptFrame Frame(const std::string& url, bool known = true, bool is_main = true) {
  ScriptFrame frame;
  frame.url = url;
  frame.is_main = is_main;
  frame.url_known_to_host = known;
  return frame;
}

TEST(PageTrustTest, OnlyPagesTheHostKnowsAndAllowsGetObjects) {
  AppObjectImpl::GetInstance()->ResetForTesting();
  // A blank document is trusted but never learned; the first real page is.
  EXPECT_TRUE(IsTrustedPage(Frame("about:blank")));
  EXPECT_TRUE(AppObjectImpl::GetInstance()->navigation_policy().IsEmpty());
  EXPECT_TRUE(IsTrustedPage(Frame("http://chat.example/app/?token=1")));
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
  for (const auto& c : cases) EXPECT_EQ(IsTrustedPage(c.frame), c.trusted) << c.frame.url;
  AppObjectImpl::GetInstance()->ResetForTesting();
}

}  // namespace
}  // namespace nimbral
