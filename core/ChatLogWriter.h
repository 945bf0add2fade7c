#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/UserDefaults.h"

namespace nimbral {

// Host of the buddy-icon image shown in one-to-one document headers, used when
// no other host is configured. The image URL is
// "http://" + host + "/expressions/get?f=native&type=buddyIcon&t=" + partner.
extern const char kDefaultBuddyIconHost[];

// User default that overrides kDefaultBuddyIconHost: "buddy_icon_host".
extern const char kBuddyIconHostKey[];

// Whether `host` may stand in the image URL: a host name or address with an
// optional port (letters, digits, ".", "-", ":", "[" and "]"), nothing that
// could end the URL or the HTML attribute it is written in.
bool IsValidBuddyIconHost(const std::string& host);

// The configured buddy-icon host: the user default kBuddyIconHostKey when it
// is valid, else kDefaultBuddyIconHost.
std::string BuddyIconHostSetting(UserDefaults& defaults);

// The last bytes of every complete chat document.
extern const char kChatLogTail[];

// Folder "ULO Logs" inside the user's documents folder.
std::string DefaultChatLogsRoot();

// "file://" + path with "%", space, ";", "#", "?" and backslash percent-escaped.
std::string FileUrlFor(const std::string& path);

// Whether `name` may be used as an account or conversation name: it is a single
// path component that cannot leave its parent folder (not empty, not "." or
// "..", no "/" and no zero byte).
bool IsSafeLogName(const std::string& name);

// One message to append to a conversation's document.
struct ChatLogMessage {
  std::string account;              // screen name of the signed-in user
  std::string conversation;         // partner or group ("[" first) name
  std::string display_name;         // partner's display name, for the title
  std::string sender;               // screen name of the sender
  std::string sender_display_name;  // escaped before it is written
  int64_t time = 0;                 // seconds since 1970-01-01 UTC
  std::string bracket_text;         // written unchanged
  std::string message_html;         // written unchanged
};

// Texts the page configures for new documents and account folders.
struct ChatLogStyle {
  std::string stylesheet;
  std::string group_title;       // title word of group conversations
  std::string one_to_one_title;  // title word of one-to-one conversations
};

// Writes one HTML document per account and conversation partner under a logs
// root: root/account/styles.css and root/account/conversation.html.
//
// Every operation opens, writes and closes its files before it returns, so a
// document on disk always ends with kChatLogTail between operations. An append
// overwrites that tail in place with the new rows followed by the tail, which
// keeps its cost independent of the document's size.
//
// Names that fail IsSafeLogName make every operation do nothing.
class ChatLogWriter {
 public:
  using Clock = std::function<int64_t()>;  // seconds since 1970-01-01 UTC

  // An invalid `buddy_icon_host` is replaced by kDefaultBuddyIconHost.
  ChatLogWriter(std::string logs_root, std::string buddy_icon_host);
  ChatLogWriter(std::string logs_root, std::string buddy_icon_host, Clock clock);

  const std::string& logs_root() const { return logs_root_; }

  // Empty for a refused name, so that nothing exists at the answer.
  std::string UserLogFolder(const std::string& account) const;
  std::string ConversationLogPath(const std::string& account,
                                  const std::string& conversation) const;

  void WriteStyleSheet(const std::string& account, const std::string& stylesheet, bool force) const;
  void AppendMessage(const ChatLogMessage& message, const ChatLogStyle& style) const;
  void AppendEvent(const std::string& account, const std::string& conversation,
                   const std::string& text) const;
  bool LogExists(const std::string& account, const std::string& conversation) const;
  void DeleteConversationLog(const std::string& account, const std::string& conversation) const;
  void DeleteAccountLogs(const std::string& account) const;

  // The text of a new document up to its first row.
  std::string DocumentHead(const ChatLogMessage& message, const ChatLogStyle& style) const;

 private:
  std::string OneToOneHeader(const ChatLogMessage& message, const std::string& title_word) const;
  // Writes `rows` into the document at `path` (created with `head` when absent),
  // preceded by a date row when the day of the month changed since the last write.
  void WriteRows(const std::string& path, const std::string& head, const std::string& rows) const;

  std::string logs_root_;
  std::string buddy_icon_host_;
  Clock clock_;
};

}  // namespace nimbral
