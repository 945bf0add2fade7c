#include "api/ULOLoggerObject.h"

#include <sys/stat.h>

#include <cmath>
#include <vector>

#include "api/BridgeUtil.h"
#include "core/KeyFileUserDefaults.h"
#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"
#include "platform/ExternalBrowser.h"

namespace nimbral {
namespace {

enum LoggerMember {
  kConfig,
  kDeleteAllLogs,
  kDeleteLog,
  kHasLog,
  kLogMessage,
  kLogStateMessage,
  kOpenLog,
  kOpenLogFolder,
  kWriteStyleSheet,
};

const char* const kLoggerNames[] = {
    "config",          "deleteAllLogs", "deleteLog",     "hasLog",          "logMessage",
    "logStateMessage", "openLog",       "openLogFolder", "writeStyleSheet",
};
const int kLoggerNameCount = sizeof(kLoggerNames) / sizeof(kLoggerNames[0]);

const char kUndefinedContents[] = "Error: Contents Undefined";

// Argument types a member requires, in order.
enum class Arg { kString, kObject, kDate };

// "invalid argument count" or "invalid argument type" for the first mismatch;
// true when the arguments fit.
bool CheckArguments(const CefV8ValueList& arguments, std::initializer_list<Arg> types,
                    CefString& exception) {
  if (arguments.size() != types.size()) {
    SetException(exception, kInvalidArgumentCount);
    return false;
  }
  size_t i = 0;
  for (Arg type : types) {
    const CefRefPtr<CefV8Value>& value = arguments[i++];
    bool fits = type == Arg::kString   ? value->IsString()
                : type == Arg::kObject ? value->IsObject()
                                       : value->IsDate();
    if (!fits) {
      SetException(exception, kInvalidArgumentType);
      return false;
    }
  }
  return true;
}

std::string Text(const CefRefPtr<CefV8Value>& value) { return ToUtf8(value->GetStringValue()); }

// A date's whole seconds since 1970-01-01 UTC; an invalid date counts as 0.
int64_t DateSeconds(const CefRefPtr<CefV8Value>& value) {
  double milliseconds = value->GetDateValue();
  if (!std::isfinite(milliseconds)) return 0;
  return static_cast<int64_t>(std::floor(milliseconds / 1000));
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Opens a file URL with the desktop's default handler, from the file thread.
void OpenWithDefaultHandler(const std::string& path) {
  std::string url = FileUrlFor(path);
  NIMBRAL_TRACE(kTraceApp) << "ULOLoggerObject opens " << UrlForLog(url);
  if (!PostTask(ThreadId::kFile, [url]() { ExternalBrowser::Default().OpenUrl(url); })) {
    NIMBRAL_LOG(kLogError) << "ULOLoggerObject: no file thread to open " << UrlForLog(url);
  }
}

std::unique_ptr<ChatLogWriter> DefaultWriter() {
  KeyFileUserDefaults defaults(KeyFileUserDefaults::DefaultPath());
  return std::make_unique<ChatLogWriter>(DefaultChatLogsRoot(), BuddyIconHostSetting(defaults));
}

}  // namespace

// Serves the nine functions of app.ULOLogger.
class ULOLoggerObject::Handler : public CefV8Handler {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    ULOLoggerObject* logger = ULOLoggerObject::GetInstance();
    const ChatLogWriter& writer = *logger->writer_;
    const CefV8ValueList& a = arguments;
    switch (FindName(kLoggerNames, kLoggerNameCount, ToUtf8(name).c_str())) {
      case kConfig:
        if (CheckArguments(a, {Arg::kObject}, exception)) logger->Config(a[0]);
        return true;
      case kDeleteAllLogs:
        if (CheckArguments(a, {Arg::kString}, exception)) writer.DeleteAccountLogs(Text(a[0]));
        return true;
      case kDeleteLog:
        if (CheckArguments(a, {Arg::kString, Arg::kString}, exception)) {
          writer.DeleteConversationLog(Text(a[0]), Text(a[1]));
        }
        return true;
      case kHasLog:
        if (CheckArguments(a, {Arg::kString, Arg::kString}, exception)) {
          retval = CefV8Value::CreateBool(writer.LogExists(Text(a[0]), Text(a[1])));
        }
        return true;
      case kLogMessage:
        if (CheckArguments(a,
                           {Arg::kString, Arg::kString, Arg::kString, Arg::kString, Arg::kString,
                            Arg::kDate, Arg::kString, Arg::kString},
                           exception)) {
          logger->LogMessage(a);
        }
        return true;
      case kLogStateMessage:
        // The time is checked for its type only.
        if (CheckArguments(a, {Arg::kString, Arg::kString, Arg::kDate, Arg::kString}, exception)) {
          writer.AppendEvent(Text(a[0]), Text(a[1]), Text(a[3]));
        }
        return true;
      case kOpenLog:
        if (CheckArguments(a, {Arg::kString, Arg::kString}, exception)) {
          logger->OpenLog(Text(a[0]), Text(a[1]));
        }
        return true;
      case kOpenLogFolder:
        if (CheckArguments(a, {Arg::kString}, exception)) logger->OpenLogFolder(Text(a[0]));
        return true;
      case kWriteStyleSheet:
        if (CheckArguments(a, {Arg::kString}, exception)) {
          writer.WriteStyleSheet(Text(a[0]), logger->style_.stylesheet, true);
        }
        return true;
      default:
        return false;
    }
  }
};

ULOLoggerObject* ULOLoggerObject::GetInstance() {
  static ULOLoggerObject* instance = new ULOLoggerObject();  // kept until exit
  return instance;
}

ULOLoggerObject::ULOLoggerObject()
    : writer_(DefaultWriter()), handler_(std::make_shared<Handler>()) {}

void ULOLoggerObject::ResetForTesting(const std::string& logs_root) {
  writer_ = std::make_unique<ChatLogWriter>(logs_root, kDefaultBuddyIconHost);
  style_ = ChatLogStyle();
}

CefRefPtr<CefV8Value> ULOLoggerObject::CreateScriptObject() {
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr);
  AddNames(object, kLoggerNames, kLoggerNameCount, handler_);
  return object;
}

void ULOLoggerObject::Config(CefRefPtr<CefV8Value> settings) {
  style_.stylesheet = ToUtf8(GetStringOption(settings, "stylesheet", kUndefinedContents));
  CefRefPtr<CefV8Value> strings;
  if (GetValueOption(settings, "strings", strings)) {
    style_.group_title = ToUtf8(GetStringOption(strings, "titleBlast", kUndefinedContents));
    style_.one_to_one_title = ToUtf8(GetStringOption(strings, "titleIM", kUndefinedContents));
  }
}

void ULOLoggerObject::LogMessage(const CefV8ValueList& a) {
  ChatLogMessage message;
  message.account = Text(a[0]);
  message.conversation = Text(a[1]);
  message.display_name = Text(a[2]);
  message.sender = Text(a[3]);
  message.sender_display_name = Text(a[4]);
  message.time = DateSeconds(a[5]);
  message.bracket_text = Text(a[6]);
  message.message_html = Text(a[7]);
  writer_->AppendMessage(message, style_);
}

void ULOLoggerObject::OpenLog(const std::string& account, const std::string& conversation) const {
  if (!writer_->LogExists(account, conversation)) return;
  OpenWithDefaultHandler(writer_->ConversationLogPath(account, conversation));
}

void ULOLoggerObject::OpenLogFolder(const std::string& account) const {
  std::string folder = writer_->UserLogFolder(account);
  if (IsDirectory(folder)) OpenWithDefaultHandler(folder);
}

}  // namespace nimbral
