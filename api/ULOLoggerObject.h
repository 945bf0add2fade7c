#pragma once

#include <memory>
#include <string>

#include "bridge/host/CefV8.h"
#include "core/ChatLogWriter.h"

namespace nimbral {

template <class Self>
class ScriptBinder;

// The page's `app.ULOLogger`: checks arguments and hands the chat-log
// operations to the ChatLogWriter under "ULO Logs" in the user's documents
// folder. Keeps the stylesheet and title words the page configured (not
// persisted). One instance per process with one shared handler; UI thread only.
class ULOLoggerObject {
 public:
  static ULOLoggerObject* GetInstance();

  // app.ULOLogger for one context, served by the shared handler.
  CefRefPtr<CefV8Value> CreateScriptObject();

  const ChatLogWriter& writer() const { return *writer_; }
  const ChatLogStyle& style() const { return style_; }

  // A fresh state writing under `logs_root`.
  void ResetForTesting(const std::string& logs_root);

 private:
  struct Members;

  ULOLoggerObject();

  void Config(CefRefPtr<CefV8Value> settings);
  void LogMessage(const CefV8ValueList& arguments);
  void OpenLog(const std::string& account, const std::string& conversation) const;
  void OpenLogFolder(const std::string& account) const;

  std::unique_ptr<ChatLogWriter> writer_;
  ChatLogStyle style_;
  std::shared_ptr<ScriptBinder<ULOLoggerObject>> binder_;
};

}  // namespace nimbral
