// app.ULOLogger through the real bridge: members, argument rules (times are
// dates), configuration defaults and the chat-log operations on disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/ScriptInstaller.h"
#include "api/ULOLoggerObject.h"
#include "bridge/host/BridgeHost.h"
#include "core/CommandLine.h"
#include "engine/Tasks.h"
#include "tests/fakes/FakeExternalBrowser.h"
#include "tests/fakes/InlineFileThread.h"
#include "tests/fakes/ScopedTempDir.h"
#include "tests/js/JsTestPage.h"

namespace nimbral {
namespace {

namespace fs = std::filesystem;
using testing_js::JsTestPage;

// Eight arguments, the sixth a Date. Its 1700000000999 ms appear in the log as ts:1700000000,
// whole seconds with the fraction dropped.
const char kMessage[] =
    "app.ULOLogger.logMessage('me', 'pal', 'Pal', 'me', 'Me', new Date(1700000000999), '1:00', "
    "'<b>hi</b>')";

// SetUp installs the context-created hook before building the page, so the page gets
// app.ULOLogger. It also points the logger at a root inside the temp directory and makes the fake
// browser the default. TearDown destroys the page before removing the fake browser.
class ChatLogScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CommandLine::Init(1, std::vector<const char*>{"nimbral"}.data());
    BridgeHost::GetInstance()->SetContextCreatedHook(&OnScriptContextCreated);
    ULOLoggerObject::GetInstance()->ResetForTesting(root());
    ExternalBrowser::SetDefault(&browser_);
    page_ = std::make_unique<JsTestPage>();
  }
  void TearDown() override {
    page_.reset();
    ExternalBrowser::SetDefault(nullptr);
  }

  // Root folder name contains a space; in opened file URLs it appears as %20.
  std::string root() const { return temp_.path() + "/ULO Logs"; }
  std::string Eval(const std::string& script) { return page_->Eval(script); }
  const ChatLogStyle& style() const { return ULOLoggerObject::GetInstance()->style(); }

  ScopedTempDir temp_;
  FakeExternalBrowser browser_;
  InlineFileThread file_thread_;
  std::unique_ptr<JsTestPage> page_;
};

// Nine functions, compared in key order. The logger is one object for every page: a stylesheet
// configured in one page is what writeStyleSheet in another page writes to disk.
TEST_F(ChatLogScriptTest, NineFunctionsSharedByEveryWindow) {
  EXPECT_EQ(Eval("Object.keys(app.ULOLogger).map(function (n) {"
                 " return n + ':' + typeof app.ULOLogger[n] }).join()"),
            "\"config:function,deleteAllLogs:function,deleteLog:function,hasLog:function,"
            "logMessage:function,logStateMessage:function,openLog:function,openLogFolder:function,"
            "writeStyleSheet:function\"");
  Eval("app.ULOLogger.config({stylesheet: 'from one window'})");
  JsTestPage other;
  other.Eval("app.ULOLogger.writeStyleSheet('me')");
  EXPECT_EQ(ReadFileBytes(root() + "/me/styles.css"), "from one window");
}

// The time argument must be a Date: a number of milliseconds or a date string is a type error. A
// wrong count is checked before types, as in the seven-argument logMessage.
TEST_F(ChatLogScriptTest, ArgumentRules) {
  const char* kCount = "\"invalid argument count\"";
  const char* kType = "\"invalid argument type\"";
  struct {
    const char* call;
    const char* expected;
  } cases[] = {
      {"config()", kCount},
      {"config('x')", kType},
      {"deleteAllLogs('a', 'b')", kCount},
      {"deleteAllLogs(1)", kType},
      {"deleteLog('a')", kCount},
      {"hasLog('a', 1)", kType},
      {"logMessage('me', 'pal', 'Pal', 'me', 'Me', new Date(), 'x')", kCount},
      {"logMessage('me', 'pal', 'Pal', 'me', 'Me', 1700000000000, 'x', 'y')", kType},
      {"logMessage('me', 'pal', 'Pal', 'me', 'Me', '2023-11-14', 'x', 'y')", kType},
      {"logMessage('me', 'pal', 'Pal', 'me', 5, new Date(), 'x', 'y')", kType},
      {"logStateMessage('me', 'pal', 0, 'x')", kType},
      {"logStateMessage('me', 'pal', new Date())", kCount},
      {"openLog('me')", kCount},
      {"openLogFolder({})", kType},
      {"writeStyleSheet()", kCount},
      {"hasLog('me', 'pal')", "false"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Eval(std::string("try { app.ULOLogger.") + c.call + " } catch (e) { e.message }"),
              c.expected)
        << c.call;
  }
  // Every call above was refused or only read, so the root folder was never created.
  EXPECT_FALSE(fs::exists(root()));  // nothing reached the disk
}

// A missing stylesheet key falls back to the default text. A missing strings object leaves both
// titles as they were, but a strings object resets each title it lacks. A number stylesheet is
// stored as its text, so 5 becomes "5".
TEST_F(ChatLogScriptTest, ConfigDefaults) {
  const std::string kUndefined = "Error: Contents Undefined";
  Eval("app.ULOLogger.config({stylesheet: 's', strings: {titleBlast: 'G', titleIM: 'I'}})");
  EXPECT_EQ(style().stylesheet, "s");
  EXPECT_EQ(style().group_title, "G");
  EXPECT_EQ(style().one_to_one_title, "I");
  Eval("app.ULOLogger.config({stylesheet: 5})");  // strings absent: the title words stay
  EXPECT_EQ(style().stylesheet, "5");
  EXPECT_EQ(style().group_title, "G");
  Eval("app.ULOLogger.config({strings: {}})");
  EXPECT_EQ(style().stylesheet, kUndefined);
  EXPECT_EQ(style().group_title, kUndefined);
  EXPECT_EQ(style().one_to_one_title, kUndefined);
  Eval("app.ULOLogger.config({strings: {titleIM: 'I'}})");
  EXPECT_EQ(style().one_to_one_title, "I");
  EXPECT_EQ(style().group_title, kUndefined);
}

TEST_F(ChatLogScriptTest, DocumentsComeAndGo) {
  Eval("app.ULOLogger.config({stylesheet: 'first', strings: {titleBlast: 'G', titleIM: 'I'}})");
  EXPECT_EQ(Eval(std::string(kMessage) + "; app.ULOLogger.hasLog('me', 'pal')"), "true");
  const std::string document = ReadFileBytes(root() + "/me/pal.html");
  EXPECT_NE(document.find("<title>I Pal</title>"), std::string::npos);
  EXPECT_NE(document.find("<tr><!--ts:1700000000--><td class=\"local\">Me (1:00):</td>"
                          "<td class=\"msg\" width=\"100%\"><b>hi</b></td></tr>\r\n"),
            std::string::npos);

  // A later configuration reaches styles.css only through writeStyleSheet.
  Eval("app.ULOLogger.config({stylesheet: 'second'}); " + std::string(kMessage));
  // styles.css is written when the log folder is first created and is not rewritten by a later
  // config.
  EXPECT_EQ(ReadFileBytes(root() + "/me/styles.css"), "first");
  Eval("app.ULOLogger.writeStyleSheet('me')");
  EXPECT_EQ(ReadFileBytes(root() + "/me/styles.css"), "second");

  // State messages are appended to an existing log with their HTML unescaped. For a contact
  // without a log, nothing is created.
  Eval("app.ULOLogger.logStateMessage('me', 'pal', new Date(), 'away <i>')");
  EXPECT_NE(ReadFileBytes(root() + "/me/pal.html").find("class=\"event\">away <i></td>"),
            std::string::npos);
  Eval("app.ULOLogger.logStateMessage('me', 'nobody', new Date(), 'x')");
  EXPECT_FALSE(fs::exists(root() + "/me/nobody.html"));

  EXPECT_EQ(Eval("app.ULOLogger.deleteLog('me', 'pal'); app.ULOLogger.hasLog('me', 'pal')"),
            "false");
  Eval(kMessage);
  // deleteAllLogs removes the whole account folder. The next message recreates it along with
  // styles.css.
  Eval("app.ULOLogger.deleteAllLogs('me')");
  EXPECT_FALSE(fs::exists(root() + "/me"));
  Eval(kMessage);
  EXPECT_TRUE(fs::exists(root() + "/me/styles.css"));
  EXPECT_EQ(Eval("app.ULOLogger.hasLog('..', 'me')"), "false");
}

// openLog and openLogFolder send nothing to the browser while the log and folder do not exist.
// Afterwards they open file URLs, spaces percent-encoded, in call order: log file, then folder.
TEST_F(ChatLogScriptTest, OpenGoesToTheDefaultHandlerOnlyForWhatExists) {
  Eval("app.ULOLogger.openLog('me 2', 'pal'); app.ULOLogger.openLogFolder('me 2')");
  EXPECT_TRUE(browser_.opened.empty());
  // The first 'me' in kMessage is the account argument. Replacing it with 'me 2' logs under that
  // account, with the contact still 'pal'.
  Eval(std::string(kMessage).replace(std::string(kMessage).find("'me'"), 4, "'me 2'"));
  Eval("app.ULOLogger.openLog('me 2', 'pal'); app.ULOLogger.openLogFolder('me 2')");
  const std::string base = "file://" + temp_.path() + "/ULO%20Logs/me%202";
  EXPECT_EQ(browser_.opened, (std::vector<std::string>{base + "/pal.html", base}));
}

}  // namespace
}  // namespace nimbral
