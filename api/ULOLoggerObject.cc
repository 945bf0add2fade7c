#include "api/ULOLoggerObject.h"

#include <sys/stat.h>

#include <cmath>
#include <vector>

#include "api/ScriptBinding.h"
#include "core/KeyFileUserDefaults.h"
#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"
#include "platform/ExternalBrowser.h"

namespace nimbral {
namespace {

const char kUndefinedContents[] = "Error: Contents Undefined";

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

struct ULOLoggerObject::Members {
  using M = ScriptMember<ULOLoggerObject>;
  static constexpr ArgType kString = ArgType::kString;
  static constexpr ArgType kDate = ArgType::kDate;

  static constexpr M kTable[] = {
      M::Function("config", Exactly(ArgType::kObject),
                  [](ULOLoggerObject& logger, ScriptCall& call) { logger.Config(call[0]); }),
      M::Function("deleteAllLogs", Exactly(kString),
                  [](ULOLoggerObject& logger, ScriptCall& call) {
                    logger.writer_->DeleteAccountLogs(call.Text(0));
                  }),
      M::Function("deleteLog", Exactly(kString, kString),
                  [](ULOLoggerObject& logger, ScriptCall& call) {
                    logger.writer_->DeleteConversationLog(call.Text(0), call.Text(1));
                  }),
      M::Function("hasLog", Exactly(kString, kString),
                  [](ULOLoggerObject& logger, ScriptCall& call) {
                    call.Return(CefV8Value::CreateBool(
                        logger.writer_->LogExists(call.Text(0), call.Text(1))));
                  }),
      M::Function(
          "logMessage",
          Exactly(kString, kString, kString, kString, kString, kDate, kString, kString),
          [](ULOLoggerObject& logger, ScriptCall& call) { logger.LogMessage(call.arguments); }),
      // The time is checked for its type only.
      M::Function("logStateMessage", Exactly(kString, kString, kDate, kString),
                  [](ULOLoggerObject& logger, ScriptCall& call) {
                    logger.writer_->AppendEvent(call.Text(0), call.Text(1), call.Text(3));
                  }),
      M::Function("openLog", Exactly(kString, kString),
                  [](ULOLoggerObject& logger, ScriptCall& call) {
                    logger.OpenLog(call.Text(0), call.Text(1));
                  }),
      M::Function(
          "openLogFolder", Exactly(kString),
          [](ULOLoggerObject& logger, ScriptCall& call) { logger.OpenLogFolder(call.Text(0)); }),
      M::Function("writeStyleSheet", Exactly(kString),
                  [](ULOLoggerObject& logger, ScriptCall& call) {
                    logger.writer_->WriteStyleSheet(call.Text(0), logger.style_.stylesheet, true);
                  }),
  };
  static_assert(IsSortedTable(kTable), "sorted by name");
};

ULOLoggerObject* ULOLoggerObject::GetInstance() {
  static ULOLoggerObject* instance = new ULOLoggerObject();  // kept until exit
  return instance;
}

ULOLoggerObject::ULOLoggerObject()
    : writer_(DefaultWriter()), binder_(MakeScriptBinder(Members::kTable, this)) {}

void ULOLoggerObject::ResetForTesting(const std::string& logs_root) {
  writer_ = std::make_unique<ChatLogWriter>(logs_root, kDefaultBuddyIconHost);
  style_ = ChatLogStyle();
}

CefRefPtr<CefV8Value> ULOLoggerObject::CreateScriptObject() { return binder_->CreateObject(); }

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
