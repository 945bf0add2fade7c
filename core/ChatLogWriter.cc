#include "core/ChatLogWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <utility>

#include "core/NimbralSwitches.h"
#include "core/UrlSigner.h"
#include "core/UserDirectories.h"
#include "core/XmlEscape.h"

namespace nimbral {

const char kDefaultBuddyIconHost[] = "api.nimbral.example";
const char kBuddyIconHostKey[] = "buddy_icon_host";
const char kChatLogTail[] = "</table>\r\n<a name=\"end\"></a>\r\n</body>\r\n</html>";

namespace {

constexpr size_t kTailSize = sizeof(kChatLogTail) - 1;
static_assert(kTailSize == 46, "the tail is cut by its length");

const char kStyleSheetName[] = "styles.css";
const char kDocumentSuffix[] = ".html";

// English names, as "%A" and "%B" give them in the C locale, independent of
// the locale the process runs under.
const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};

bool LocalDate(int64_t seconds, struct tm* out) {
  time_t t = static_cast<time_t>(seconds);
  return localtime_r(&t, out) != nullptr;
}

// "<tr><!--ts:T--><td colspan="2" class="time">Weekday, Month D, YYYY</td></tr>\r\n",
// or nothing when the local date of `t` cannot be computed.
std::string DateRow(int64_t t) {
  struct tm date;
  if (!LocalDate(t, &date) || date.tm_wday < 0 || date.tm_wday > 6 || date.tm_mon < 0 ||
      date.tm_mon > 11) {
    return std::string();
  }
  return "<tr><!--ts:" + std::to_string(t) + "--><td colspan=\"2\" class=\"time\">" +
         kWeekdays[date.tm_wday] + ", " + kMonths[date.tm_mon] + " " +
         std::to_string(date.tm_mday) + ", " + std::to_string(date.tm_year + 1900) +
         "</td></tr>\r\n";
}

std::string MessageRow(const ChatLogMessage& message) {
  const char* kind = message.sender == message.account ? "local" : "remote";
  return "<tr><!--ts:" + std::to_string(message.time) + "--><td class=\"" + kind + "\">" +
         XmlEscape(message.sender_display_name) + " (" + message.bracket_text +
         "):</td><td class=\"msg\" width=\"100%\">" + message.message_html + "</td></tr>\r\n";
}

std::string EventRow(const std::string& text) {
  return "<tr><td colspan=\"2\" class=\"event\">" + text + "</td></tr>\r\n";
}

bool SomethingExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteAllAt(int fd, const std::string& data, off_t offset) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = pwrite(fd, data.data() + done, data.size() - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The end of a complete row, or of the table's opening line in the head.
const char* const kRowEnds[] = {"</tr>\r\n", "cellspacing=\"0\">\r\n"};

// How far back a broken end is looked for: more than the largest row a page
// can hand over in one call.
constexpr off_t kRepairWindow = 32 << 20;

// Where the next rows go in an existing document, and what puts the document
// back when writing them fails.
struct Insertion {
  off_t at = 0;
  std::string restore;  // written at `at` on failure
};

// A document whose last write was cut short (a broken row, a partial tail)
// is cut back to its last complete row. Nothing is cut from a document whose
// end holds anything we would not have written (text after the closing
// element, no row at all): the rows then go after its last byte.
Insertion RepairPoint(int fd, off_t size) {
  const off_t start = size > kRepairWindow ? size - kRepairWindow : 0;
  std::string end(static_cast<size_t>(size - start), '\0');
  ssize_t n = pread(fd, end.data(), end.size(), start);
  if (n == static_cast<ssize_t>(end.size())) {
    size_t row_end = std::string::npos;
    for (const char* marker : kRowEnds) {
      size_t found = end.rfind(marker);
      if (found == std::string::npos) continue;
      found += std::strlen(marker);
      if (row_end == std::string::npos || found > row_end) row_end = found;
    }
    if (row_end != std::string::npos && end.find("</html>", row_end) == std::string::npos) {
      NIMBRAL_TRACE(kTraceApp) << "ChatLogWriter::WriteRows document ends in a broken row, "
                                  "cutting "
                               << end.size() - row_end << " bytes";
      return Insertion{start + static_cast<off_t>(row_end), kChatLogTail};
    }
  }
  NIMBRAL_TRACE(kTraceApp) << "ChatLogWriter::WriteRows document does not end with the tail, "
                              "appending without cutting";
  return Insertion{size, std::string()};
}

// Over the tail when the document ends with the tail we write; otherwise see
// RepairPoint.
Insertion InsertionPoint(int fd, off_t size) {
  if (size >= static_cast<off_t>(kTailSize)) {
    char last[kTailSize];
    ssize_t n = pread(fd, last, kTailSize, size - static_cast<off_t>(kTailSize));
    if (n == static_cast<ssize_t>(kTailSize) && std::memcmp(last, kChatLogTail, kTailSize) == 0) {
      return Insertion{size - static_cast<off_t>(kTailSize), kChatLogTail};
    }
  }
  return RepairPoint(fd, size);
}

// Writes `text` at the insertion point and cuts the file after it. When a
// write fails (a full disk, a quota) the file is cut back to the insertion
// point and the bytes it had there are written again: the tail needs no more
// room than it took before, so the document stays as it was, down to its
// modification time (which decides the next date row).
void ReplaceEnd(int fd, const Insertion& insertion, const std::string& text,
                const struct stat& before) {
  const off_t end = insertion.at + static_cast<off_t>(text.size());
  if (WriteAllAt(fd, text, insertion.at) && ftruncate(fd, end) == 0) return;
  const int error = errno;
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  bool restored = ftruncate(fd, insertion.at) == 0 &&
                  WriteAllAt(fd, insertion.restore, insertion.at) && futimens(fd, times) == 0;
  NIMBRAL_TRACE(kTraceApp) << "ChatLogWriter::WriteRows write failed (" << std::strerror(error)
                           << "), " << (restored ? "document restored" : "cannot restore");
}

bool SameDayOfMonth(int64_t a, int64_t b) {
  struct tm date_a;
  struct tm date_b;
  if (!LocalDate(a, &date_a) || !LocalDate(b, &date_b)) return true;
  return date_a.tm_mday == date_b.tm_mday;
}

void AppendToExisting(const std::string& path, const std::string& rows, int64_t now) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    Insertion insertion = InsertionPoint(fd, info.st_size);
    std::string text;
    if (!SameDayOfMonth(info.st_mtim.tv_sec, now)) text = DateRow(now);
    text += rows;
    text += kChatLogTail;
    ReplaceEnd(fd, insertion, text, info);
  }
  close(fd);
}

void CreateDocument(const std::string& path, const std::string& head, const std::string& rows,
                    int64_t now) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return;
  const bool written = WriteAllAt(fd, head + DateRow(now) + rows + kChatLogTail, 0);
  const int error = errno;
  close(fd);
  // A half-written new document would stay malformed: none is better.
  if (!written) {
    unlink(path.c_str());
    NIMBRAL_TRACE(kTraceApp) << "ChatLogWriter::WriteRows cannot create a document ("
                             << std::strerror(error) << ")";
  }
}

int64_t SystemNow() { return static_cast<int64_t>(time(nullptr)); }

}  // namespace

bool IsValidBuddyIconHost(const std::string& host) {
  if (host.empty()) return false;
  for (char c : host) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

std::string BuddyIconHostSetting(UserDefaults& defaults) {
  std::string host = defaults.GetString(kBuddyIconHostKey);
  return IsValidBuddyIconHost(host) ? host : kDefaultBuddyIconHost;
}

std::string DefaultChatLogsRoot() { return DocumentsDirectory() + "/ULO Logs"; }

std::string FileUrlFor(const std::string& path) {
  std::string url = "file://";
  for (char c : path) {
    switch (c) {
      case '%':
        url += "%25";
        break;
      case ' ':
        url += "%20";
        break;
      case ';':
        url += "%3B";
        break;
      case '#':
        url += "%23";
        break;
      case '?':
        url += "%3F";
        break;
      case '\\':
        url += "%5C";
        break;
      default:
        url += c;
    }
  }
  return url;
}

bool IsSafeLogName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

ChatLogWriter::ChatLogWriter(std::string logs_root, std::string buddy_icon_host)
    : ChatLogWriter(std::move(logs_root), std::move(buddy_icon_host), SystemNow) {}

ChatLogWriter::ChatLogWriter(std::string logs_root, std::string buddy_icon_host, Clock clock)
    : logs_root_(std::move(logs_root)),
      buddy_icon_host_(IsValidBuddyIconHost(buddy_icon_host) ? std::move(buddy_icon_host)
                                                             : kDefaultBuddyIconHost),
      clock_(std::move(clock)) {}

std::string ChatLogWriter::UserLogFolder(const std::string& account) const {
  if (!IsSafeLogName(account)) return std::string();
  return logs_root_ + "/" + account;
}

std::string ChatLogWriter::ConversationLogPath(const std::string& account,
                                               const std::string& conversation) const {
  if (!IsSafeLogName(account) || !IsSafeLogName(conversation)) return std::string();
  return UserLogFolder(account) + "/" + conversation + kDocumentSuffix;
}

void ChatLogWriter::WriteStyleSheet(const std::string& account, const std::string& stylesheet,
                                    bool force) const {
  if (!IsSafeLogName(account)) return;
  const std::string folder = UserLogFolder(account);
  if (!IsDirectory(folder)) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
  }
  const std::string path = folder + "/" + kStyleSheetName;
  if (!force && SomethingExists(path)) return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << stylesheet;
}

std::string ChatLogWriter::OneToOneHeader(const ChatLogMessage& message,
                                          const std::string& title_word) const {
  const std::string partner = EscapeQueryParam(message.conversation, /*plus_for_space=*/true);
  return "<img src=\"http://" + buddy_icon_host_ +
         "/expressions/get?f=native&type=buddyIcon&t=" + partner +
         "\" height=\"48\" border=\"1\" alt=\"icon\"/> " + title_word +
         " <a href=\"ulo:goim?screenName=" + partner +
         "&targetBuddyList=" + EscapeQueryParam(message.account, /*plus_for_space=*/true) + "\">" +
         XmlEscape(message.display_name) + "</a>";
}

std::string ChatLogWriter::DocumentHead(const ChatLogMessage& message,
                                        const ChatLogStyle& style) const {
  const bool group = !message.conversation.empty() && message.conversation[0] == '[';
  const std::string& word = group ? style.group_title : style.one_to_one_title;
  const std::string title = word + " " + XmlEscape(message.display_name);
  const std::string header = group ? title : OneToOneHeader(message, word);
  return "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\" ?>\r\n"
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
         "<html>\r\n"
         "<head>\r\n"
         "<meta http-equiv=\"content-type\" content=\"application/xhtml+xml;charset=utf-8\"/>\r\n"
         "<link rel=\"stylesheet\" href=\"styles.css\" type=\"text/css\">\r\n"
         "<title>" +
         title +
         "</title>\r\n"
         "</head>\r\n"
         "<body>\r\n"
         "<h1>" +
         header +
         "</h1>\r\n"
         "<table width=\"100%\" cellpadding=\"1\" cellspacing=\"0\">\r\n";
}

void ChatLogWriter::WriteRows(const std::string& path, const std::string& head,
                              const std::string& rows) const {
  if (SomethingExists(path)) {
    AppendToExisting(path, rows, clock_());
  } else if (!head.empty()) {
    CreateDocument(path, head, rows, clock_());
  }
}

void ChatLogWriter::AppendMessage(const ChatLogMessage& message, const ChatLogStyle& style) const {
  if (!IsSafeLogName(message.account) || !IsSafeLogName(message.conversation)) return;
  const std::string path = ConversationLogPath(message.account, message.conversation);
  const std::string head = SomethingExists(path) ? std::string() : DocumentHead(message, style);
  WriteStyleSheet(message.account, style.stylesheet, /*force=*/false);
  WriteRows(path, head, MessageRow(message));
}

void ChatLogWriter::AppendEvent(const std::string& account, const std::string& conversation,
                                const std::string& text) const {
  if (!IsSafeLogName(account) || !IsSafeLogName(conversation)) return;
  const std::string path = ConversationLogPath(account, conversation);
  if (!SomethingExists(path)) return;
  WriteRows(path, std::string(), EventRow(text));
}

bool ChatLogWriter::LogExists(const std::string& account, const std::string& conversation) const {
  if (!IsSafeLogName(account) || !IsSafeLogName(conversation)) return false;
  return SomethingExists(ConversationLogPath(account, conversation));
}

void ChatLogWriter::DeleteConversationLog(const std::string& account,
                                          const std::string& conversation) const {
  if (!IsSafeLogName(account) || !IsSafeLogName(conversation)) return;
  std::error_code error;
  std::filesystem::remove(ConversationLogPath(account, conversation), error);
}

void ChatLogWriter::DeleteAccountLogs(const std::string& account) const {
  if (!IsSafeLogName(account)) return;
  const std::string folder = UserLogFolder(account);
  if (!IsDirectory(folder)) return;
  std::error_code error;
  std::filesystem::remove_all(folder, error);
}

}  // namespace nimbral
