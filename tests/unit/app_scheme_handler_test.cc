#include "main/AppSchemeHandler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/fakes/FakeEngine.h"

namespace nimbral {
namespace {

namespace fs = std::filesystem;

struct TableRow {
  const char* url;
  const char* file;
  const char* mime_type;
};

const TableRow kTable[] = {
    {"app://nonet/background.png", "nonet/background.png", "image/png"},
    {"app://nonet/code.js", "nonet/code.js", "application/javascript"},
    {"app://nonet/content.html", "nonet/content.html", "text/html"},
    {"app://nonet/style.css", "nonet/style.css", "text/css"},
    {"app://nonet/test.js", "nonet/test.js", "application/javascript"},
    {"app://notification/close.png", "notification/close.png", "image/png"},
    {"app://notification/code.js", "notification/code.js", "application/javascript"},
    {"app://notification/content.html", "notification/content.html", "text/html"},
    {"app://notification/style.css", "notification/style.css", "text/css"},
    {"app://notification/test.js", "notification/test.js", "application/javascript"},
};

// A resources folder whose files hold their own name, except the ones a test removes.
class AppSchemeHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/nimbral-scheme-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    for (const TableRow& row : kTable) {
      fs::create_directories(fs::path(root_) / fs::path(row.file).parent_path());
      std::ofstream(root_ + "/" + row.file, std::ios::binary) << "bytes of " << row.file;
    }
    factory_ = std::make_unique<AppSchemeHandlerFactory>(
        [this](const std::string& name) { return root_ + "/" + name; });
  }
  void TearDown() override { fs::remove_all(root_); }

  static std::string ReadAll(SchemeHandler& handler) {
    std::string body;
    char buffer[5];  // small on purpose: several reads per file
    size_t read = 0;
    while (handler.ReadResponse(buffer, sizeof(buffer), &read)) body.append(buffer, read);
    EXPECT_EQ(read, 0u);
    return body;
  }

  std::string root_;
  std::unique_ptr<AppSchemeHandlerFactory> factory_;
};

TEST_F(AppSchemeHandlerTest, ServesEveryTableFileWithItsTypeAndLength) {
  for (const TableRow& row : kTable) {
    SCOPED_TRACE(row.url);
    std::unique_ptr<SchemeHandler> handler = factory_->Create("app", row.url);
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(handler->ProcessRequest());
    SchemeResponse head = handler->GetResponseHeaders();
    std::string expected = std::string("bytes of ") + row.file;
    EXPECT_EQ(head.mime_type, row.mime_type);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.content_length, static_cast<int64_t>(expected.size()));
    EXPECT_EQ(ReadAll(*handler), expected);
  }
}

TEST_F(AppSchemeHandlerTest, RefusesEveryUrlOutsideTheTable) {
  const char* const refused[] = {
      "app://nonet/content.html?retry=1",
      "app://nonet/content.html#top",
      "app://nonet/content.htm",
      "app://nonet/content.html/",
      "app://nonet/other.html",
      "app://nonet/",
      "app://nonet/../notification/code.js",
      "app://NONET/content.html",
      "app://other/content.html",
      "http://nonet/content.html",
      "",
  };
  for (const char* url : refused) {
    SCOPED_TRACE(url);
    EXPECT_EQ(factory_->Create("app", url), nullptr);
  }
  std::string with_nul("app://nonet/code.js\0", 20);
  EXPECT_EQ(factory_->Create("app", with_nul), nullptr);
}

TEST_F(AppSchemeHandlerTest, MissingTableFileGivesEmptyOkResponse) {
  fs::remove(root_ + "/nonet/style.css");
  std::unique_ptr<SchemeHandler> handler = factory_->Create("app", "app://nonet/style.css");
  ASSERT_NE(handler, nullptr);
  EXPECT_TRUE(handler->ProcessRequest());
  SchemeResponse head = handler->GetResponseHeaders();
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.mime_type, "text/css");
  EXPECT_EQ(head.content_length, 0);
  EXPECT_EQ(ReadAll(*handler), "");
}

TEST_F(AppSchemeHandlerTest, ShippedPagesExistForEveryTableRow) {
  for (const TableRow& row : kTable) {
    EXPECT_TRUE(fs::is_regular_file(fs::path(NIMBRAL_SOURCE_DIR) / "resources" / row.file))
        << row.file;
  }
}

TEST(AppSchemeRegistrationTest, RegistersStandardSchemeForBothHosts) {
  FakeEngine engine;
  RegisterAppScheme(engine);
  ASSERT_EQ(engine.schemes.count("app"), 1u);
  EXPECT_TRUE(engine.schemes["app"].is_standard);
  EXPECT_FALSE(engine.schemes["app"].is_local);
  EXPECT_FALSE(engine.schemes["app"].is_display_isolated);
  ASSERT_EQ(engine.factories.size(), 2u);
  EXPECT_EQ(engine.factories["app://nonet"], engine.factories["app://notification"]);
}

}  // namespace
}  // namespace nimbral
