#include <gtest/gtest.h>

#include "core/LogUrl.h"

namespace nimbral {
namespace {

TEST(LogUrlTest, UserInfoQueryAndFragmentNeverReachALogLine) {
  struct {
    const char* url;
    const char* logged;
  } cases[] = {
      // Query and fragment: cut, with a marker.
      {"https://h.example/app/?access_token=s3cret", "https://h.example/app/?\xE2\x80\xA6"},
      {"https://h.example/a#token=s3cret?x", "https://h.example/a#\xE2\x80\xA6"},
      {"https://h.example/a?", "https://h.example/a?\xE2\x80\xA6"},
      // User name and password: dropped.
      {"https://ann:s3cret@chat.example/app/", "https://chat.example/app/"},
      {"https://ann:s3cret@chat.example", "https://chat.example"},
      {"http://ann@chat.example:8080/x", "http://chat.example:8080/x"},
      {"https://user:pw@h.example:8443/login?token=t#s",
       "https://h.example:8443/login?\xE2\x80\xA6"},
      {"https://a@b:c@h.example/", "https://h.example/"},
      {"https://:@h.example/", "https://h.example/"},
      {"HTTPS://ann:s3cret@chat.example/", "HTTPS://chat.example/"},
      {"ftp://ann:s3cret@files.example/f", "ftp://files.example/f"},
      {"//ann:s3cret@chat.example/", "//chat.example/"},
      // "@" in the path, query or fragment is not user information.
      {"https://h.example/users/@ann", "https://h.example/users/@ann"},
      {"https://h.example/p?to=ann@b.example", "https://h.example/p?\xE2\x80\xA6"},
      // URLs without an authority stay as they are.
      {"mailto:ann@b.example", "mailto:ann@b.example"},
      {"mailto:ann@b.example?body=s3cret", "mailto:ann@b.example?\xE2\x80\xA6"},
      {"app://notification/content.html", "app://notification/content.html"},
      {"about:blank", "about:blank"},
      {"not a url@all", "not a url@all"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlForLog(c.url), c.logged) << c.url;
}

}  // namespace
}  // namespace nimbral
