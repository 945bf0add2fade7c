#include "main/NotificationIconLoader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/Client.h"
#include "tests/fakes/FakeWebUrlRequest.h"

namespace nimbral {
namespace {

TEST(NotificationIconLoaderTest, DataUrls) {
  struct Case {
    const char* url;
    size_t max_bytes;
    bool ok;
    std::string bytes;
  } cases[] = {
      {"data:image/png;base64,iVBORw0=", 100, true, std::string("\x89PNG\r", 5)},
      {"DATA:image/png;BASE64,aGk=", 100, true, "hi"},
      {"data:image/svg+xml,%3Csvg%2F%3E", 100, true, "<svg/>"},
      {"data:,plain", 100, true, "plain"},
      {"data:image/png;base64,aGk", 100, false, ""},      // not a multiple of four
      {"data:image/png;base64,a Gk=", 100, false, ""},    // white space
      {"data:image/png,%zz", 100, false, ""},             // broken escape
      {"data:image/png;base64", 100, false, ""},          // no payload
      {"data:,12345", 4, false, ""},                      // over the cap
      {"data:;base64,MTIzNDU2Nzg=", 4, false, ""},        // over the cap once decoded
      {"https://chat.example/icon.png", 100, false, ""},  // not a data URL
  };
  for (const Case& c : cases) {
    std::string bytes = "stale";
    EXPECT_EQ(DecodeDataUrl(c.url, c.max_bytes, &bytes), c.ok) << c.url;
    EXPECT_EQ(bytes, c.bytes) << c.url;
  }
}

class IconDownloadTest : public ::testing::Test {
 protected:
  void Load(const std::string& url, size_t max_bytes = 8) {
    LoadNotificationIcon(url, max_bytes, [this](const std::string& bytes) {
      EXPECT_FALSE(result_.has_value()) << "answered twice";
      result_ = bytes;
    });
  }

  FakeWebUrlRequestFactory requests_;
  std::optional<std::string> result_;
};

TEST_F(IconDownloadTest, WebIconsGoThroughThePagesNetworkStack) {
  Load("https://chat.example/avatar.png");
  ASSERT_EQ(requests_.sent.size(), 1u);
  EXPECT_EQ(requests_.sent[0]->request.url, "https://chat.example/avatar.png");
  EXPECT_EQ(requests_.sent[0]->request.method, "GET");
  EXPECT_FALSE(result_.has_value());
  requests_.Answer(0, 200, "OK", "PNGDATA");
  EXPECT_EQ(result_, "PNGDATA");
}

TEST_F(IconDownloadTest, FailuresGiveNoIcon) {
  struct Case {
    const char* name;
    std::function<void(FakeWebUrlRequestFactory&)> answer;
  } cases[] = {
      {"not found", [](FakeWebUrlRequestFactory& r) { r.Answer(0, 404, "Not Found", "<html>"); }},
      {"network error", [](FakeWebUrlRequestFactory& r) { r.Fail(0, kNetErrorConnectionRefused); }},
      {"aborted", [](FakeWebUrlRequestFactory& r) { r.Abort(0); }},
      {"no headers", [](FakeWebUrlRequestFactory& r) { r.Finish(0); }},
  };
  for (const Case& c : cases) {
    requests_.sent.clear();
    result_.reset();
    Load("http://chat.example/icon.png");
    c.answer(requests_);
    EXPECT_EQ(result_, std::string()) << c.name;
  }
}

TEST_F(IconDownloadTest, ALargeIconIsCutOffAndDropped) {
  Load("https://chat.example/huge.png", 8);
  requests_.Answer(0, 200, "OK", "123456789");
  EXPECT_EQ(result_, std::string());
  EXPECT_TRUE(requests_.sent[0]->cancelled);
}

TEST_F(IconDownloadTest, OtherSchemesAreNeverFetched) {
  for (const char* url : {"file:///etc/passwd", "app://notification/close.png", "ftp://x/y", ""}) {
    result_.reset();
    Load(url);
    EXPECT_EQ(result_, std::string()) << url;
  }
  EXPECT_TRUE(requests_.sent.empty());
}

}  // namespace
}  // namespace nimbral
