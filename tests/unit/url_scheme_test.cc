// URL schemes and which links a page may hand to the desktop.

#include <gtest/gtest.h>

#include "core/UrlScheme.h"

namespace nimbral {
namespace {

TEST(UrlSchemeTest, SchemeAsWritten) {
  struct {
    const char* url;
    const char* scheme;
  } cases[] = {
      {"ulo:x", "ulo"},
      {"HTTP://a/", "HTTP"},
      {"git+ssh://h/", "git+ssh"},
      {"no-scheme", ""},
      {"1ulo:x", ""},
      {":x", ""},
      {"", ""},
      {"ulo:a b", ""},
      {"ulo:\"q\"", ""},
      {"ulo:\xc3\xa9", ""},
      {"a_b:x", ""},
      {"mailto:a@b", "mailto"},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlScheme(c.url), c.scheme) << c.url;
}

TEST(UrlSchemeTest, OnlyWebAndMailLinksReachTheDesktop) {
  struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://chat.example/help", true},
      {"HTTP://chat.example", true},
      {"http://user@chat.example:8080/x?y#z", true},
      {"mailto:ann@example.org?subject=Hi&body=see%20you", true},
      {"mailto:ann@example.org", true},
      {"http:///etc/passwd", false},
      {"https:relative", false},
      {"http://:80/", false},
      {"file:///etc/passwd", false},
      {"FILE:///home/user/.ssh/id_rsa", false},
      {"javascript:alert(1)", false},
      {"ulo:chat", false},
      {"smb://server/share", false},
      {"x-scheme-handler-of-some-program:run", false},
      {"/usr/bin/xterm", false},
      {"", false},
      {"mailto:a@b?attach=/etc/passwd", false},
      {"mailto:a@b?subject=x&ATTACHMENT=%2Fetc%2Fshadow", false},
      {"mailto:a@b?%61ttach=/x", false},
      {"mailto:a@b?subject=x;attach=/x", false},
      {"mailto:a@b?body=attach", true},
      {"https://chat.example/a b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsUrlForDesktop(c.url), c.allowed) << c.url;
}

TEST(UrlSchemeTest, MailtoRefusesEveryWayOfNamingAnAttachment) {
  struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"mailto:a@b.example?attach%00=/etc/passwd", false},
      {"mailto:a@b.example?attachment%00x=/etc/passwd", false},
      {"mailto:a@b.example?attach%20=/etc/passwd", false},
      {"mailto:a@b.example?%09attach=/etc/passwd", false},
      {"mailto:a@b.example?at%0Atach=/etc/passwd", false},
      {"mailto:a@b.example?%2561ttach=/etc/passwd", false},
      {"mailto:a@b.example?%252561ttach=/etc/passwd", false},
      {"mailto:a@b.example?AtTaCh=/etc/passwd", false},
      {"mailto:a@b.example?attach", false},
      {"mailto:a@b.example?subject=x?attach=/etc/passwd", false},
      {"mailto:a@b.example?subject=x&&attachment=/etc/passwd", false},
      {"mailto:a@b.example?subject=Why%3F&body=attach%00=x", true},
      {"mailto:a@b.example?subject=Why?&body=hi", true},
      {"mailto:a@b.example?attachments=x", true},
      {"mailto:a@b.example?x-attach-note=1", true},
      {"mailto:a@b.example?cc=c@d.example&subject=%00", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsUrlForDesktop(c.url), c.allowed) << c.url;
}

}  // namespace
}  // namespace nimbral
