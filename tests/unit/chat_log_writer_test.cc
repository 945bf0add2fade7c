#include "core/ChatLogWriter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/KeyFileUserDefaults.h"
#include "core/UserDirectories.h"
#include "core/XmlEscape.h"
#include "tests/fakes/ScopedTempDir.h"

namespace nimbral {
namespace {

namespace fs = std::filesystem;

// Every file and folder under `root` with the content of each file.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    tree[entry.path().string()] =
        entry.is_directory() ? std::string("<dir>") : ReadFileBytes(entry.path().string());
  }
  return tree;
}

void SetModificationTime(const std::string& path, int64_t seconds) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class ChatLogWriterTest : public ::testing::Test {
 protected:
  ChatLogWriterTest()
      : tz_("TZ", "UTC0"),
        root_(temp_.path() + "/ULO Logs"),
        writer_(root_, "icons.test", [this] { return now_; }) {
    tzset();
    style_.stylesheet = "td { color: red; }";
    style_.group_title = "Group chat";
    style_.one_to_one_title = "Chat with";
  }
  ~ChatLogWriterTest() override { tzset(); }

  ChatLogMessage Message(const std::string& sender, const std::string& sender_name, int64_t time,
                         const std::string& bracket, const std::string& html) {
    ChatLogMessage m;
    m.account = "first second";
    m.conversation = "pal one";
    m.display_name = "Pal & Co";
    m.sender = sender;
    m.sender_display_name = sender_name;
    m.time = time;
    m.bracket_text = bracket;
    m.message_html = html;
    return m;
  }

  // Appends at `time` as the clock and leaves the document's modification time
  // at `time`, as if the write had happened then.
  void AppendAt(const ChatLogMessage& message) {
    now_ = message.time;
    writer_.AppendMessage(message, style_);
    SetModificationTime(DocumentPath(), now_);
  }
  void EventAt(int64_t time, const std::string& text) {
    now_ = time;
    writer_.AppendEvent("first second", "pal one", text);
    SetModificationTime(DocumentPath(), now_);
  }
  std::string DocumentPath() const { return root_ + "/first second/pal one.html"; }

  ScopedTempDir temp_;
  ScopedEnv tz_;
  std::string root_;
  int64_t now_ = 0;
  ChatLogWriter writer_;
  ChatLogStyle style_;
};

const char kHead[] =
    "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\" ?>\r\n"
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
    "<html>\r\n"
    "<head>\r\n"
    "<meta http-equiv=\"content-type\" content=\"application/xhtml+xml;charset=utf-8\"/>\r\n"
    "<link rel=\"stylesheet\" href=\"styles.css\" type=\"text/css\">\r\n"
    "<title>Chat with Pal &amp; Co</title>\r\n"
    "</head>\r\n"
    "<body>\r\n"
    "<h1><img src=\"http://icons.test/expressions/get?f=native&type=buddyIcon&t=pal+one\" "
    "height=\"48\" border=\"1\" alt=\"icon\"/> Chat with "
    "<a href=\"ulo:goim?screenName=pal+one&targetBuddyList=first+second\">Pal &amp; Co</a>"
    "</h1>\r\n"
    "<table width=\"100%\" cellpadding=\"1\" cellspacing=\"0\">\r\n";

const char kTail[] = "</table>\r\n<a name=\"end\"></a>\r\n</body>\r\n</html>";

// Mon 2024-02-05 10:00:00 UTC and later moments.
constexpr int64_t kDay1 = 1707127200;
constexpr int64_t kDay1Later = 1707127530;   // same day, 10:05:30
constexpr int64_t kDay2 = 1707210000;        // Tue 2024-02-06 09:00:00
constexpr int64_t kMonthLater = 1709769599;  // Wed 2024-03-06 23:59:59, same day number
constexpr int64_t kDay9 = 1709942401;        // Sat 2024-03-09 00:00:01

TEST_F(ChatLogWriterTest, DocumentOverSeveralDaysIsExactAndCompleteAfterEveryWrite) {
  std::vector<std::string> rows = {
      "<tr><!--ts:1707127200--><td colspan=\"2\" class=\"time\">Monday, February 5, 2024"
      "</td></tr>\r\n"
      "<tr><!--ts:1707127200--><td class=\"local\">Me &lt;b&gt; (10:00 AM):</td>"
      "<td class=\"msg\" width=\"100%\"><b>hi</b></td></tr>\r\n",
      "<tr><!--ts:1707127530--><td class=\"remote\">Pal (10:05 AM):</td>"
      "<td class=\"msg\" width=\"100%\">yo &amp; hey</td></tr>\r\n",
      "<tr><!--ts:1707210000--><td colspan=\"2\" class=\"time\">Tuesday, February 6, 2024"
      "</td></tr>\r\n"
      "<tr><td colspan=\"2\" class=\"event\">Pal <i>signed off</i></td></tr>\r\n",
      "<tr><!--ts:1709769599--><td class=\"remote\">Pal (11:59 PM):</td>"
      "<td class=\"msg\" width=\"100%\">back</td></tr>\r\n",
      "<tr><!--ts:1709942401--><td colspan=\"2\" class=\"time\">Saturday, March 9, 2024"
      "</td></tr>\r\n"
      "<tr><!--ts:1709942401--><td class=\"local\">Me &lt;b&gt; (12:00 AM):</td>"
      "<td class=\"msg\" width=\"100%\">late</td></tr>\r\n",
  };
  std::string expected = kHead;
  auto check = [&](size_t step) {
    expected += rows[step];
    EXPECT_EQ(ReadFileBytes(DocumentPath()), expected + kTail) << "after write " << step;
  };

  AppendAt(Message("first second", "Me <b>", kDay1, "10:00 AM", "<b>hi</b>"));
  check(0);
  EXPECT_EQ(ReadFileBytes(root_ + "/first second/styles.css"), "td { color: red; }");
  AppendAt(Message("pal one", "Pal", kDay1Later, "10:05 AM", "yo &amp; hey"));
  check(1);
  EventAt(kDay2, "Pal <i>signed off</i>");
  check(2);
  AppendAt(Message("pal one", "Pal", kMonthLater, "11:59 PM", "back"));
  check(3);
  AppendAt(Message("first second", "Me <b>", kDay9, "12:00 AM", "late"));
  check(4);
}

TEST_F(ChatLogWriterTest, GroupConversationHeaderIsThePlainTitle) {
  ChatLogMessage m = Message("x", "X", kDay1, "", "hi");
  m.conversation = "[team";
  m.display_name = "Team <1>";
  std::string head = writer_.DocumentHead(m, style_);
  EXPECT_NE(head.find("<title>Group chat Team &lt;1&gt;</title>\r\n"), std::string::npos);
  EXPECT_NE(head.find("<h1>Group chat Team &lt;1&gt;</h1>\r\n"), std::string::npos);
  EXPECT_EQ(head.find("<img"), std::string::npos);
}

TEST_F(ChatLogWriterTest, EventWithoutDocumentCreatesNothing) {
  writer_.AppendEvent("first second", "pal one", "signed on");
  EXPECT_FALSE(fs::exists(root_));
}

TEST_F(ChatLogWriterTest, ExistingStyleSheetIsReplacedOnlyWhenForced) {
  AppendAt(Message("pal one", "Pal", kDay1, "", "a"));
  const std::string css = root_ + "/first second/styles.css";
  style_.stylesheet = "new";
  AppendAt(Message("pal one", "Pal", kDay1, "", "b"));
  EXPECT_EQ(ReadFileBytes(css), "td { color: red; }");
  writer_.WriteStyleSheet("first second", "new", /*force=*/true);
  EXPECT_EQ(ReadFileBytes(css), "new");
}

TEST_F(ChatLogWriterTest, DeleteOperations) {
  AppendAt(Message("pal one", "Pal", kDay1, "", "a"));
  EXPECT_TRUE(writer_.LogExists("first second", "pal one"));
  EXPECT_FALSE(writer_.LogExists("first second", "nobody"));

  writer_.DeleteConversationLog("first second", "pal one");
  EXPECT_FALSE(writer_.LogExists("first second", "pal one"));
  EXPECT_TRUE(fs::exists(root_ + "/first second/styles.css"));

  AppendAt(Message("pal one", "Pal", kDay1, "", "a"));
  writer_.DeleteAccountLogs("first second");
  EXPECT_FALSE(fs::exists(root_ + "/first second"));
  EXPECT_TRUE(fs::is_directory(root_));

  AppendAt(Message("pal one", "Pal", kDay1, "", "a"));
  EXPECT_TRUE(fs::exists(root_ + "/first second/styles.css"));
  EXPECT_EQ(ReadFileBytes(DocumentPath()).compare(0, sizeof(kHead) - 1, kHead), 0);
}

const char kRowX[] =
    "<tr><!--ts:1707127200--><td class=\"remote\">Pal (1):</td>"
    "<td class=\"msg\" width=\"100%\">x</td></tr>\r\n";

TEST_F(ChatLogWriterTest, DocumentNotEndingWithTheTailKeepsEveryByteUnlessItsLastWriteBroke) {
  const std::string row = "<tr><td colspan=\"2\" class=\"event\">e</td></tr>\r\n";
  struct Case {
    const char* name;
    std::string existing;
    std::string kept;  // what remains before the new row
  };
  const std::vector<Case> cases = {
      {"shorter than the tail", "<html>", "<html>"},
      {"edited after the tail", std::string(kHead) + kTail + "\n",
       std::string(kHead) + kTail + "\n"},
      {"no row, no table", "<p>notes</p>", "<p>notes</p>"},
      // What an interrupted write leaves: the broken part goes.
      {"cut mid-row", std::string(kHead) + row + "<tr><td>half", std::string(kHead) + row},
      {"cut in the tail", std::string(kHead) + row + "</table>\r\n<a na", std::string(kHead) + row},
      {"cut in the first row", std::string(kHead) + "<tr><!--ts:17", kHead},
  };
  for (const Case& c : cases) {
    WriteFileBytes(DocumentPath(), c.existing);
    SetModificationTime(DocumentPath(), kDay1);
    AppendAt(Message("pal one", "Pal", kDay1, "1", "x"));
    EXPECT_EQ(ReadFileBytes(DocumentPath()), c.kept + kRowX + kTail) << c.name;
  }
}

// Lets files grow only to `bytes` while it lives, as a full disk would: a
// write past the limit is cut short or fails (the signal it raises is ignored).
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    previous_handler_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    struct rlimit limit = previous_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, previous_handler_);
  }

 private:
  struct rlimit previous_;
  void (*previous_handler_)(int);
};

TEST_F(ChatLogWriterTest, FailedWriteLeavesThePreviousDocumentAndLaterWritesGoOn) {
  AppendAt(Message("pal one", "Pal", kDay1, "1", "x"));
  const std::string before = ReadFileBytes(DocumentPath());
  for (size_t room : {0, 10, 59}) {
    {
      ScopedFileSizeLimit full(before.size() + room);
      writer_.AppendMessage(Message("pal one", "Pal", kDay1, "2", "no room"), style_);
      writer_.AppendEvent("first second", "pal one", "no room either");
    }
    EXPECT_EQ(ReadFileBytes(DocumentPath()), before) << room << " bytes free";
  }
  AppendAt(Message("pal one", "Pal", kDay1Later, "3", "room again"));
  EXPECT_EQ(ReadFileBytes(DocumentPath()),
            std::string(kHead) +
                "<tr><!--ts:1707127200--><td colspan=\"2\" class=\"time\">Monday, February 5, "
                "2024</td></tr>\r\n" +
                kRowX +
                "<tr><!--ts:1707127530--><td class=\"remote\">Pal (3):</td>"
                "<td class=\"msg\" width=\"100%\">room again</td></tr>\r\n" +
                kTail);
}

TEST_F(ChatLogWriterTest, NewDocumentThatCannotBeWrittenWholeIsNotLeftBehind) {
  {
    ScopedFileSizeLimit full(100);
    writer_.AppendMessage(Message("pal one", "Pal", kDay1, "1", "x"), style_);
  }
  EXPECT_FALSE(fs::exists(DocumentPath()));
  AppendAt(Message("pal one", "Pal", kDay1, "1", "x"));
  EXPECT_EQ(ReadFileBytes(DocumentPath()).substr(0, sizeof(kHead) - 1), kHead);
}

TEST_F(ChatLogWriterTest, UnsafeNamesTouchNothing) {
  // Files an escaping name would reach: root/x.html, root/../x.html, the root's parent.
  WriteFileBytes(root_ + "/x.html", std::string(kHead) + kTail);
  WriteFileBytes(temp_.path() + "/x.html", std::string(kHead) + kTail);
  WriteFileBytes(root_ + "/a/b.html", std::string(kHead) + kTail);
  WriteFileBytes(root_ + "/ok/styles.css", "keep");
  const std::vector<std::string> bad = {"../x", "a/b", "..", ".",
                                        "",     "/",   "a/", std::string("a\0b", 3)};
  const auto before = Snapshot(temp_.path());

  for (const std::string& name : bad) {
    for (const auto& [account, conversation] :
         std::vector<std::pair<std::string, std::string>>{{name, "pal"}, {"ok", name}}) {
      ChatLogMessage m = Message("s", "S", kDay1, "", "m");
      m.account = account;
      m.conversation = conversation;
      writer_.AppendMessage(m, style_);
      writer_.AppendEvent(account, conversation, "e");
      EXPECT_FALSE(writer_.LogExists(account, conversation));
      EXPECT_EQ(writer_.ConversationLogPath(account, conversation), "");
      writer_.DeleteConversationLog(account, conversation);
    }
    EXPECT_EQ(writer_.UserLogFolder(name), "");
    writer_.WriteStyleSheet(name, "css", /*force=*/true);
    writer_.DeleteAccountLogs(name);
  }
  EXPECT_EQ(Snapshot(temp_.path()), before);
}

TEST(ChatLogNamesTest, BuddyIconHostComesFromTheDefaultsWhenValid) {
  ScopedTempDir temp;
  KeyFileUserDefaults defaults(temp.path() + "/defaults.conf");
  EXPECT_EQ(BuddyIconHostSetting(defaults), kDefaultBuddyIconHost);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"icons.example:8080", "icons.example:8080"},
      {"[::1]:80", "[::1]:80"},
      {"evil\"><script>", kDefaultBuddyIconHost},
      {"a.example/path", kDefaultBuddyIconHost},
      {"a b", kDefaultBuddyIconHost},
  };
  for (const auto& [setting, host] : cases) {
    defaults.SetString(kBuddyIconHostKey, setting);
    EXPECT_EQ(BuddyIconHostSetting(defaults), host) << setting;
  }
  ChatLogMessage m;
  m.conversation = "p";
  std::string head = ChatLogWriter("/r", "x\"y").DocumentHead(m, ChatLogStyle());
  EXPECT_NE(head.find(std::string("<img src=\"http://") + kDefaultBuddyIconHost + "/"),
            std::string::npos);
}

TEST(ChatLogNamesTest, FileUrlForEscapesInOrder) {
  struct Case {
    std::string path;
    std::string url;
  };
  const std::vector<Case> cases = {
      {"/d/50% done #1.html", "file:///d/50%25%20done%20%231.html"},
      {"/a;b?c\\d", "file:///a%3Bb%3Fc%5Cd"},
      {"/%20", "file:///%2520"},
      {"/plain/\xC3\xA9&x", "file:///plain/\xC3\xA9&x"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileUrlFor(c.path), c.url) << c.path;
}

TEST(ChatLogNamesTest, XmlEscapeReplacesAmpersandFirst) {
  EXPECT_EQ(XmlEscape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
  EXPECT_EQ(XmlEscape("&lt;"), "&amp;lt;");
  EXPECT_EQ(XmlEscape(""), "");
}

TEST(UserDirectoriesTest, ParsesDocumentsEntry) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "/home/u/Docs"},
      {"XDG_DOCUMENTS_DIR=\"/srv/papers/\"\n", "/srv/papers"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Files\\\"\"\n", "/home/u/My \"Files\""},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", ""},
      {"XDG_DOCUMENTS_DIR=relative/dir\n", ""},
      {"XDG_DOCUMENTS_DIR=\"$HOMEX/y\"\n", ""},
      {"XDG_DOCUMENTS_DIR=\"$HOME/unterminated\n", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseUserDirsValue(c.text, "XDG_DOCUMENTS_DIR", "/home/u"), c.expected) << c.text;
  }
}

TEST(UserDirectoriesTest, DocumentsFolderFromConfigOrHome) {
  ScopedTempDir temp;
  ScopedEnv home("HOME", temp.path());
  ScopedEnv config("XDG_CONFIG_HOME", temp.path() + "/cfg");
  EXPECT_EQ(DocumentsDirectory(), temp.path() + "/Documents");
  WriteFileBytes(temp.path() + "/cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n");
  EXPECT_EQ(DocumentsDirectory(), temp.path() + "/Papiers");
  EXPECT_EQ(DefaultChatLogsRoot(), temp.path() + "/Papiers/ULO Logs");
  ScopedEnv relative("XDG_CONFIG_HOME", "cfg");
  EXPECT_EQ(ConfigHomeDirectory(), temp.path() + "/.config");
}

}  // namespace
}  // namespace nimbral
