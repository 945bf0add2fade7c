#include <gtest/gtest.h>

#include "core/LogUrl.h"

namespace nimbral {
namespace {

TEST(LogUrlTest, QueryAndFragmentAreCutWithAMarker) {
  struct {
    const char* url;
    const char* logged;
  } cases[] = {
      {"https://h.example/app/?access_token=s3cret", "https://h.example/app/?\xE2\x80\xA6"},
      {"https://h.example/a#token=s3cret?x", "https://h.example/a#\xE2\x80\xA6"},
      {"https://h.example/a?", "https://h.example/a?\xE2\x80\xA6"},
      {"app://notification/content.html", "app://notification/content.html"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlForLog(c.url), c.logged) << c.url;
}

}  // namespace
}  // namespace nimbral
